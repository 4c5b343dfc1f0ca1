// Demo host app: embeds the library and runs against the local devserver.
//
//   mivora_demo --host 127.0.0.1:PORT --ca CERT.pem [--screenshot FILE]
//
// With --screenshot it saves the first screen once it is up, prints the path
// and quits.
#include "core/Library.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

namespace {

class Status : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
public:
    QString state() const { return m_state; }
    QString detail() const { return m_detail; }
    void set(const QString &state, const QString &detail)
    {
        m_state = state;
        m_detail = detail;
        emit changed();
    }
signals:
    void changed();

private:
    QString m_state = QStringLiteral("connecting");
    QString m_detail;
};

void trust(const QString &path)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(path));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("MivoraDemo"));
    QCoreApplication::setApplicationName(QStringLiteral("mivora-demo"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Chat server host:port."), QStringLiteral("host"),
                      qEnvironmentVariable("MIVORA_HOST", QStringLiteral("127.0.0.1:8443"))});
    parser.addOption({QStringLiteral("ca"), QStringLiteral("Certificate of the chat server to trust."),
                      QStringLiteral("file"), qEnvironmentVariable("MIVORA_CA")});
    parser.addOption({QStringLiteral("api-key"), QStringLiteral("Company API key."), QStringLiteral("key"),
                      qEnvironmentVariable("MIVORA_API_KEY", QStringLiteral("demo"))});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Save the first screen and quit."),
                      QStringLiteral("file")});
    parser.process(app);

    if (!parser.value(QStringLiteral("ca")).isEmpty())
        trust(parser.value(QStringLiteral("ca")));

    const QString host = parser.value(QStringLiteral("host"));
    const QString apiKey = parser.value(QStringLiteral("api-key"));
    Status status;

    QNetworkAccessManager network;
    QUrl url(QStringLiteral("https://%1/widget/v3/settings/%2").arg(host, apiKey));
    url.setQuery(QStringLiteral("clientKey=%1&type=chat.corner").arg(apiKey));
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, &status, [&status, reply, host] {
        if (reply->error() == QNetworkReply::NoError)
            status.set(QStringLiteral("connected"), QStringLiteral("Connected to the devserver at %1").arg(host));
        else
            status.set(QStringLiteral("failed"), reply->errorString());
        reply->deleteLater();
    });

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("demoStatus"), &status);
    engine.rootContext()->setContextProperty(QStringLiteral("libraryVersion"), mivora::libraryVersion());
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    if (!screenshot.isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        auto capture = [window, screenshot] {
            QImage image = window->grabWindow();
            const bool saved = image.save(screenshot);
            std::printf("%s\n", saved ? qPrintable(screenshot) : "screenshot failed");
            std::fflush(stdout);
            QCoreApplication::exit(saved ? 0 : 1);
        };
        QObject::connect(&status, &Status::changed, window, [capture] {
            QTimer::singleShot(500, capture);
        });
        QTimer::singleShot(20000, window, capture);
    }
    return app.exec();
}

#include "main.moc"
