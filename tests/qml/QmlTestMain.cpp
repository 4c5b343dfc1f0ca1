#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest/quicktest.h>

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
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmlRegisterSingletonInstance("MivoraTest", 1, 0, "TestSupport", new TestSupport(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(mivora_qml, Setup)

#include "QmlTestMain.moc"
