// Themes, log views, alerts, notification centres, images and picker fixtures
// for the Qt Quick tests.
#include "QmlTesting.h"

#include "logging/ChatLogger.h"
#include "media/Feedback.h"
#include "media/PickedItem.h"
#include "media/Shareable.h"
#include "navigation/ErrorAlerts.h"
#include "network/NetworkError.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "theme/ChatTheme.h"
#include "view/log/LoggerViewModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>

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
    // A host's theme: green bubbles of the user with white text, cream ones of the
    // support side with dark text (the in-message fields are the support side's).
    Q_INVOKABLE void installHostTheme()
    {
        using namespace mivora;
        const std::shared_ptr<ChatTheme> builtIn = ChatTheme::defaultTheme();
        ChatTheme::install(
            std::make_shared<ChatTheme>(std::make_shared<GeneralColors>(GeneralColors::Parameters {
                                            .primaryColor = QStringLiteral("#1B7F5A"),
                                            .chatBackgroundColor = QStringLiteral("#F4EFE6"),
                                            .inputTextColor = QStringLiteral("#2B2118"),
                                            .inputHintColor = QStringLiteral("#B9A68C"),
                                        }),
                std::make_shared<MessageColors>(MessageColors::Parameters {
                    .inMessageTextColor = QStringLiteral("#FFFFFF"),
                    .outMessageTextColor = QStringLiteral("#2B2118"),
                    .inMessageBackgroundColor = QStringLiteral("#FFF8EC"),
                    .outMessageBackgroundColor = QStringLiteral("#1B7F5A"),
                    .borderStrokeMessageColor = QStringLiteral("#D9C7A7"),
                    .messageDateColor = QStringLiteral("#8A7358"),
                    .buttonColor = QStringLiteral("#1B7F5A"),
                }),
                builtIn->messageFieldColors(), builtIn->rateSheetColors()));
    }
    Q_INVOKABLE void installDefaultTheme() { mivora::ChatTheme::install(mivora::ChatTheme::defaultTheme()); }
};

class TestTag : public mivora::LogTagging
{
public:
    explicit TestTag(QString value)
        : m_value(std::move(value))
    { }
    QString value() const override { return m_value; }

private:
    QString m_value;
};

// Loggers and events for the log views, built from plain maps:
// { message, level (raw value), tags: [...], error: "text", file, line, secondsAgo }.
// Everything made here stays owned by C++.
class LogTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE mivora::LoggerViewModel *makeViewer(const QString &name, const QVariantList &events)
    {
        using namespace mivora;
        QList<LogEvent> list;
        for (const QVariant &each : events)
            list.append(makeLogEvent(each.toMap()));
        auto logger = std::make_shared<ChatLogger>(
            name.isEmpty() ? std::nullopt : std::optional<QString>(name), list);
        auto *viewModel = new LoggerViewModel(logger, {}, this);
        QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
        return viewModel;
    }

    Q_INVOKABLE void append(mivora::LoggerViewModel *viewModel, const QVariantMap &event)
    {
        const mivora::LogEvent made = makeLogEvent(event);
        viewModel->logger()->log(made.level(), made.message(), made.error(), made.metadata().tags,
            made.metadata().file, made.metadata().line);
    }

    Q_INVOKABLE QVariant makeEvent(const QVariantMap &event)
    {
        return QVariant::fromValue(makeLogEvent(event));
    }
    Q_INVOKABLE QString blob(mivora::LoggerViewModel *viewModel) const { return viewModel->logger()->blob(); }
    Q_INVOKABLE void setFilter(mivora::LoggerViewModel *viewModel, const QStringList &tags)
    {
        viewModel->logger()->setFilteredTags(QSet<QString>(tags.begin(), tags.end()));
    }
    Q_INVOKABLE QStringList filter(mivora::LoggerViewModel *viewModel) const
    {
        QStringList tags = viewModel->logger()->filteredTags().values();
        tags.sort();
        return tags;
    }

private:
    mivora::LogEvent makeLogEvent(const QVariantMap &map)
    {
        using namespace mivora;
        QList<LogTag> tags;
        for (const QVariant &tag : map.value(QStringLiteral("tags")).toList())
            tags.append(std::make_shared<TestTag>(tag.toString()));
        std::exception_ptr error;
        if (map.contains(QStringLiteral("error")))
            error = std::make_exception_ptr(
                std::runtime_error(map.value(QStringLiteral("error")).toString().toStdString()));
        // Events keep their file as a plain pointer: the texts live for the process.
        static std::set<std::string> files;
        const char *file = files
                               .insert(map.value(QStringLiteral("file"), QStringLiteral("Host/Screen.cpp"))
                                           .toString()
                                           .toStdString())
                               .first->c_str();
        const QDateTime date
            = QDateTime::currentDateTime().addSecs(-map.value(QStringLiteral("secondsAgo"), 0).toLongLong());
        return LogEvent(QUuid::createUuid(), date,
            logLevelFromRawValue(map.value(QStringLiteral("level"), 1).toInt()).value_or(LogLevel::info),
            map.value(QStringLiteral("message")).toString(), error,
            LogMetadata(file, map.value(QStringLiteral("line"), 42).toLongLong(), tags));
    }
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

// Notification centres in memory with pending requests made from maps:
// { identifier, title, subtitle, body, interval (seconds) }. Owned by C++.
class NotificationTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QObject *makeCenter(const QVariantList &requests)
    {
        using namespace mivora;
        auto *center = new InMemoryUserNotificationCenter(this);
        QQmlEngine::setObjectOwnership(center, QQmlEngine::CppOwnership);
        for (const QVariant &each : requests) {
            const QVariantMap map = each.toMap();
            NotificationRequest request;
            request.identifier = map.value(QStringLiteral("identifier")).toString();
            request.content.title = map.value(QStringLiteral("title")).toString();
            request.content.subtitle = map.value(QStringLiteral("subtitle")).toString();
            request.content.body = map.value(QStringLiteral("body")).toString();
            request.trigger
                = TimeIntervalTrigger {map.value(QStringLiteral("interval"), 3600).toDouble(), false};
            center->add(request);
        }
        return center;
    }
};

// Reading the images views are drawn into.
class ImageTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool isNull(const QImage &image) const { return image.isNull(); }
    Q_INVOKABLE QSize size(const QImage &image) const { return image.size(); }
    Q_INVOKABLE qreal devicePixelRatio(const QImage &image) const { return image.devicePixelRatio(); }
    Q_INVOKABLE QColor pixel(const QImage &image, int x, int y) const { return image.pixelColor(x, y); }
    Q_INVOKABLE QString description(const QImage &image) const
    {
        return image.text(QStringLiteral("Description"));
    }
    // The file a view's item provider writes: { extension, isJpeg, size }.
    Q_INVOKABLE QVariantMap shareView(QQuickItem *view) const
    {
        const auto provider = mivora::shareable::itemProvider(view);
        QFile file(provider->fileUrl().toLocalFile());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return {{QStringLiteral("extension"), QFileInfo(file.fileName()).suffix()},
            {QStringLiteral("isJpeg"), bytes.startsWith("\xFF\xD8\xFF")},
            {QStringLiteral("size"), QImage::fromData(bytes).size()}};
    }
};

// Fixture files for the picker and quick look tests, in a folder that lives
// as long as the test.
class PickerTesting : public QObject
{
    Q_OBJECT

public:
    // A picture folder: `count` stills of distinct colours, newest first, and a video.
    // A folder with nothing in it; `path` names it and the folders it is in.
    Q_INVOKABLE QString emptyFolder(const QString &path = QString())
    {
        const QString folder = m_dir.filePath(
            QStringLiteral("Empty%1").arg(++m_folders) + (path.isEmpty() ? QString() : u'/' + path));
        QDir().mkpath(folder);
        return folder;
    }
    Q_INVOKABLE QString pictureFolder(int count)
    {
        const QString folder = m_dir.filePath(QStringLiteral("Pictures%1").arg(++m_folders));
        QDir().mkpath(folder);
        QDateTime when = QDateTime::currentDateTimeUtc();
        for (int i = 0; i <= count; ++i) {
            const QString path = i < count ? QStringLiteral("%1/p%2.jpg").arg(folder).arg(i)
                                           : QStringLiteral("%1/clip.mp4").arg(folder);
            if (i < count) {
                QImage image(320, 240, QImage::Format_RGB32);
                image.fill(QColor::fromHsv((i * 47) % 360, 150, 220));
                image.save(path, "JPEG");
            } else {
                writeFile(path,
                    QByteArray("\x00\x00\x00\x18"
                               "ftypmp42",
                        12));
            }
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            when = when.addSecs(-60);
            file.setFileTime(when, QFileDevice::FileModificationTime);
        }
        return folder;
    }
    // A still as the camera hands one over: one colour, that size.
    Q_INVOKABLE QVariant still(int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0x4A, 0x90, 0xD9));
        return image;
    }
    // A file of the test folder with these bytes (UTF-8 of `text`); its URL.
    Q_INVOKABLE QUrl file(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, text.toUtf8());
        return QUrl::fromLocalFile(path);
    }
    // A file of the test folder with the first half of a picture (a PNG).
    Q_INVOKABLE QUrl cutPicture(const QString &name)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(0x4A, 0x90, 0xD9));
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        const QString path = m_dir.filePath(name);
        writeFile(path, png.left(png.size() / 2));
        return QUrl::fromLocalFile(path);
    }
    // The file names of picker results, in order.
    Q_INVOKABLE QStringList fileNames(const QVariantList &results) const
    {
        QStringList names;
        for (const QVariant &result : results)
            names.append(result.value<mivora::PickerResult>().itemProvider()->fileUrl().fileName());
        return names;
    }

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }

    QTemporaryDir m_dir;
    int m_folders = 0;
};

// Keys as a keyboard sends them, auto-repeats included (QtTest's keyPress()
// cannot mark one), to the focus item of an item's window.
class KeyTesting : public QObject
{
    Q_OBJECT

public:
    // One press or release of `key` (a Qt::Key) with `modifiers` (Qt::KeyboardModifiers),
    // stamped `timestamp` when it is not 0.
    Q_INVOKABLE bool send(
        QQuickItem *item, int key, bool press, bool autoRepeat, int modifiers = 0, double timestamp = 0) const
    {
        if (!item || !item->window())
            return false;
        const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
            : key == Qt::Key_Space                                         ? QStringLiteral(" ")
                                                                           : QString();
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key,
            Qt::KeyboardModifiers(modifiers) | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier),
            text, autoRepeat);
        if (timestamp > 0)
            event.setTimestamp(quint64(timestamp));
        QCoreApplication::sendEvent(item->window(), &event);
        return true;
    }
    // The same as the platform hands it over: shortcuts see it too.
    Q_INVOKABLE bool deliver(QQuickItem *item, int key, bool press, bool autoRepeat, int modifiers = 0) const
    {
        if (!item || !item->window())
            return false;
        qt_handleKeyEvent(item->window(), press ? QEvent::KeyPress : QEvent::KeyRelease, key,
            Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        return true;
    }
};

// The requests of an engine's network managers, the pixmap loader's included:
// watch() makes the managers an engine creates from then on record them.
class NetworkTesting : public QObject, public QQmlNetworkAccessManagerFactory
{
    Q_OBJECT

public:
    // Before the engine of `item` has made the manager to watch (its first
    // request of that kind); false without an engine.
    Q_INVOKABLE bool watch(QObject *item)
    {
        QQmlEngine *engine = qmlEngine(item);
        if (!engine)
            return false;
        engine->setNetworkAccessManagerFactory(this);
        return true;
    }
    Q_INVOKABLE QStringList requests() const
    {
        QMutexLocker locker(&m_mutex);
        return m_requests;
    }
    Q_INVOKABLE void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_requests.clear();
    }

    // Called on the thread the manager is for.
    QNetworkAccessManager *create(QObject *parent) override { return new Recording(this, parent); }

private:
    class Recording : public QNetworkAccessManager
    {
    public:
        Recording(NetworkTesting *testing, QObject *parent)
            : QNetworkAccessManager(parent)
            , m_testing(testing)
        { }

    protected:
        QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
        {
            {
                QMutexLocker locker(&m_testing->m_mutex);
                m_testing->m_requests.append(request.url().toString());
            }
            return QNetworkAccessManager::createRequest(op, request, data);
        }

    private:
        NetworkTesting *m_testing;
    };

    mutable QMutex m_mutex;
    QStringList m_requests;
};

// Tasks as the library's invokables hand them to QML (QCoro::QmlTask), each
// ending when release() is called.
class TaskTesting : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QCoro::QmlTask pending() { return waitForRelease(); }
    Q_INVOKABLE void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> waitForRelease() { co_await qCoro(this, &TaskTesting::released); }
};

// Feedbacks started off the GUI thread.
class FeedbackTesting : public QObject
{
    Q_OBJECT

public:
    // Starts `feedback` on a thread of its own and returns once that thread has ended.
    Q_INVOKABLE void performOnWorker(const mivora::AnyFeedback &feedback)
    {
        std::thread worker([feedback] { feedback.perform({}); });
        worker.join();
    }
};

} // namespace

void registerAppTesting(QObject *owner)
{
    registerOwned<ThemeTesting>("ThemeTesting", owner);
    registerOwned<LogTesting>("LogTesting", owner);
    registerOwned<AlertTesting>("AlertTesting", owner);
    registerOwned<NotificationTesting>("NotificationTesting", owner);
    registerOwned<ImageTesting>("ImageTesting", owner);
    registerOwned<PickerTesting>("PickerTesting", owner);
    registerOwned<KeyTesting>("KeyTesting", owner);
    registerOwned<NetworkTesting>("NetworkTesting", owner);
    registerOwned<TaskTesting>("TaskTesting", owner);
    registerOwned<FeedbackTesting>("FeedbackTesting", owner);
}

#include "AppTesting.moc"
