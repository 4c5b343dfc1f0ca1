#include "theme/ChatTheme.h"

#include <QDir>
#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

namespace {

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

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        qmlRegisterSingletonInstance("MivoraTesting", 1, 0, "ThemeTesting", &m_themeTesting);
    }

private:
    ThemeTesting m_themeTesting;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(mivora_qml, Setup)

#include "QmlTestMain.moc"
