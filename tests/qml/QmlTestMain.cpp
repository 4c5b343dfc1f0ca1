// Qt Quick Test runner of tests/qml. An error or warning the QML engine
// reports (a failed binding, a missing name, a type error, a binding loop)
// fails the run, even when every test function passed.
#include "navigation/ErrorAlerts.h"
#include "network/NetworkError.h"
#include "theme/ChatTheme.h"

#include <QtQuickTest/quicktest.h>

#include <QDir>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QString>

#include <cstdio>

namespace {

QList<QString> qmlWarnings;

// What the Qt Quick tests need from C++: installing chat themes and the screenshot folder.
class ThemeTesting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotFolder READ screenshotFolder CONSTANT)

public:
    QString screenshotFolder() const
    {
        const QString folder = QStringLiteral(MIVORA_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        return folder;
    }

    // A theme with the default's colours except the chat background and input hint.
    Q_INVOKABLE void installTheme(const QString &chatBackgroundColor, const QString &inputHintColor)
    {
        using namespace mivora;
        const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
        const GeneralColors &general = *builtIn->generalColors();
        ChatTheme::install(
            std::make_shared<ChatTheme>(std::make_shared<GeneralColors>(GeneralColors::Parameters {
                                            .primaryColor = general.primaryColor().wrappedValue(),
                                            .chatBackgroundColor = chatBackgroundColor,
                                            .inputTextColor = general.inputTextColor().wrappedValue(),
                                            .inputHintColor = inputHintColor,
                                        }),
                builtIn->messageColors(), builtIn->messageFieldColors(), builtIn->rateSheetColors()));
    }
    Q_INVOKABLE void installDefaultTheme() { mivora::ChatTheme::install(mivora::ChatTheme::defaultTheme()); }
};

// Errors shown in an alert context, as host code shows them.
class AlertTesting : public QObject
{
    Q_OBJECT

public:
    // A network error, which brings its own texts.
    Q_INVOKABLE void showNetworkError(mivora::AlertContext *context)
    {
        Alerter(context).alertError(
            std::make_exception_ptr(mivora::NetworkError::unacceptableStatusCode(500)),
            QStringLiteral("Ignored"));
    }
    // An error with a description only.
    Q_INVOKABLE void showPlainError(
        mivora::AlertContext *context, const QString &description, const QString &ok)
    {
        Alerter(context).alertError(std::make_exception_ptr(mivora::Error(description)), ok);
    }

private:
    struct Alerter : mivora::ErrorAlerter
    {
        explicit Alerter(mivora::AlertContext *context)
            : context(context)
        { }
        mivora::AlertContext *alert() const override { return context; }
        mivora::AlertContext *context;
    };
};

// What the Qt Quick tests need beyond the library: where screenshots go.
class TestSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenshotDirectory READ screenshotDirectory CONSTANT)

public:
    using QObject::QObject;
    QString screenshotDirectory() const { return QStringLiteral(MIVORA_SCREENSHOT_DIR); }
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "ThemeTesting", &m_themeTesting);
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "AlertTesting", &m_alertTesting);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmlRegisterSingletonInstance("MivoraTest", 1, 0, "TestSupport", new TestSupport(engine));
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                qmlWarnings.append(warning.toString());
        });
    }

private:
    ThemeTesting m_themeTesting;
    AlertTesting m_alertTesting;
};

} // namespace

int main(int argc, char **argv)
{
    Setup setup;
    const int status = quick_test_main_with_setup(argc, argv, "mivora_qml", QUICK_TEST_SOURCE_DIR, &setup);
    for (const QString &warning : std::as_const(qmlWarnings))
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
    return status != 0 ? status : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "QmlTestMain.moc"
