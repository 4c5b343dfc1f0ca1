// The chat's scroll figure: 10,000 mixed messages (texts; every fifth with a picture
// of 20 JPEGs up to 4000x3000 held as local copies, so nothing is fetched; files;
// videos) in a MessageStore, shown as ChatBubbles in a ListView at 1280x1024 and
// scrolled down and back a fixed step per frame. Pictures decode on workers at their
// drawn size. The reference: a plain ListView over the same store, one plain Text of
// each message's text per row, scrolled by the same script; the two run in turn
// (the first argument: how many pairs, 3). Prints "figure: value" lines: the bubble
// list standing, then the scroll of both, the target figure last: the bubbles'
// p95 frame over the plain list's (at most 1.5).
// Run under Xvfb with real GL, as the tests do.
#include "BenchSupport.h"
#include "support/FrameTiming.h"
#include "support/Reference.h"

#include "session/MessageStore.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "view/chat/bubble/BubbleModels.h"

#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <numeric>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int messageCount = 10000;
constexpr int pictureCount = 20;
const QSize windowSize(1280, 1024);

// The store's rows with the message itself under "message".
class MessageRows : public QIdentityProxyModel
{
public:
    explicit MessageRows(MessageStore *store)
        : m_store(store)
    {
        setSourceModel(store);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == messageRole)
            return QVariant::fromValue(ChatMessageRef(m_store->messages().at(index.row())));
        return QIdentityProxyModel::data(index, role);
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
        names.insert(messageRole, "message");
        return names;
    }

private:
    static constexpr int messageRole = Qt::UserRole + 100;
    MessageStore *m_store;
};

QStringList generatePictures(const QString &folder)
{
    const QSize sizes[] = {{4000, 3000}, {3000, 4000}, {1600, 1200}, {800, 600}, {1200, 300}};
    std::vector<int> indexes(pictureCount);
    std::iota(indexes.begin(), indexes.end(), 0);
    QStringList paths;
    for (int i = 0; i < pictureCount; ++i)
        paths << QStringLiteral("%1/picture-%2.jpg").arg(folder).arg(i);
    QtConcurrent::blockingMap(indexes, [&](int i) {
        const QSize size = sizes[i % 5];
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, QColor::fromHsv((i * 47) % 360, 150, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 47 + 140) % 360, 200, 110));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(paths.at(i), "JPEG", 85);
    });
    return paths;
}

std::shared_ptr<ChatMessage> makeMessage(int i, const QStringList &pictures)
{
    const bool inbound = i % 3 != 0;
    ChatMessage::Parameters parameters {.mid = QStringLiteral("m%1").arg(i),
        .type = inbound ? MsgBound::inbound : MsgBound::outbound,
        .date = QDateTime(QDate(2024, 3, 5), QTime(0, 0)).addSecs(i * 30)};
    if (!inbound)
        parameters.originator
            = Originator::withServiceText(QStringLiteral("agent"), std::nullopt, QStringLiteral("Anna"));
    switch (i % 10) {
    case 0:
    case 5:
        parameters.attachments = QList<AttachData> {AttachData(std::make_shared<ImageAttachment>(
            ImageAttachment::Parameters {.url = QUrl::fromLocalFile(pictures.at((i / 5) % pictureCount)),
                .filename = QStringLiteral("picture.jpg"),
                .mid = QStringLiteral("i%1").arg(i)}))};
        break;
    case 3:
        parameters.attachments
            = QList<AttachData> {AttachData(std::make_shared<FileAttachment>(FileAttachment::Parameters {
                .url = QUrl(QStringLiteral("https://files.example/report-%1.pdf").arg(i)),
                .mid = QStringLiteral("f%1").arg(i),
                .filename = QStringLiteral("Report %1.pdf").arg(i),
                .filesize = quint64(2048 + i)}))};
        break;
    case 7:
        parameters.attachments
            = QList<AttachData> {AttachData(std::make_shared<VideoAttachment>(VideoAttachment::Parameters {
                .url = QUrl(QStringLiteral("https://files.example/clip-%1.mp4").arg(i)),
                .filename = QStringLiteral("clip-%1.mp4").arg(i),
                .length = quint64(1572864 + i),
                .mid = QStringLiteral("v%1").arg(i)}))};
        break;
    default:
        parameters.text = i % 4 == 0
            ? QStringLiteral("A longer message number %1 that wraps over two or three lines "
                             "in a bubble, as answers from support often do.")
                  .arg(i)
            : QStringLiteral("Message %1").arg(i);
    }
    return std::make_shared<ChatMessage>(parameters);
}

// Sized in the document: a list created without its size lays out all of its rows.
// Its model is the initial property "model" (each run has an engine of its own).
QByteArray scene()
{
    return QStringLiteral(R"(
    import QtQuick
    import MivoraChat
    ListView {
        id: list
        objectName: "list"
        width: %1
        height: %2
        cacheBuffer: 400
        BubbleStateStore { id: store }
        delegate: ChatBubble {
            required property var model
            width: list.width
            message: model.message
            stateStore: store
        }
    }
)")
        .arg(windowSize.width())
        .arg(windowSize.height())
        .toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    // One thread renders: every frame is one scroll step, one sync and one render.
    // The threaded loop draws extra frames for the render thread's own animators
    // (spinners), frames in which the list has not moved.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, also when piped
    QTemporaryDir dir;
    // Pictures lie in the downloader's folder: local copies, never fetched.
    AttachmentDownloader downloader;
    downloader.setFolder(QUrl::fromLocalFile(dir.path()));
    AttachmentEntry::setDownloader(&downloader);
    QStringList pictures;
    figure("bubbles_generate_ms", timeMs([&] { pictures = generatePictures(dir.path()); }));

    MessageStore store;
    QList<MessageStore::Message> messages;
    messages.reserve(messageCount);
    for (int i = 0; i < messageCount; ++i)
        messages.append(makeMessage(i, pictures));
    figure("bubbles_store_ms", timeMs([&] { store.reset(messages); }));
    MessageRows rows(&store);
    const QVariantMap bubbleRows {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&rows)}};

    // The bubble list standing, redrawn every frame.
    FrameOptions standing;
    standing.properties = bubbleRows;
    printFrameStats("bubbles_standing", measureFrames(scene(), windowSize, 300, {}, standing));

    // Down for half the frames, then back up, a fixed step each frame (down
    // again should the first row come into view).
    const int frames = 900;
    const auto scroll = [frames](const QByteArray &qml, const QVariantMap &properties) {
        const qreal step = 60;
        qreal direction = 1;
        FrameOptions options;
        options.properties = properties;
        return measureFrames(
            qml, windowSize, frames,
            [&](QQuickItem *list, int frame) {
                const qreal y = list->property("contentY").toReal();
                if (frame == frames / 2)
                    direction = -1;
                int topRow = -1;
                QMetaObject::invokeMethod(
                    list, "indexAt", Q_RETURN_ARG(int, topRow), Q_ARG(qreal, 1), Q_ARG(qreal, y + 1));
                if (direction < 0 && topRow == 0)
                    direction = 1;
                list->setProperty("contentY", y + direction * step);
            },
            options);
    };
    std::vector<FrameStats> ours;
    std::vector<FrameStats> plain;
    alternate(
        pairsArgument(), [&] { ours.push_back(scroll(scene(), bubbleRows)); },
        [&] {
            plain.push_back(scroll(plainListQml(windowSize, QStringLiteral("text")),
                {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&store)}}));
        });
    for (const FrameStats &run : ours) {
        if (run.frames == 0) {
            std::fprintf(stderr, "bench_bubbles: no scroll frames were measured\n");
            return 1;
        }
    }
    printFrameComparison("bubbles_scroll", ours, "bubbles_plain_list", plain, "bubbles_scroll_p95_ratio");
    AttachmentEntry::setDownloader(nullptr);
    return 0;
}
