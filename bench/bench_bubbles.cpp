// The chat's scroll figure: 10,000 mixed messages (texts; every fifth with a picture
// of 20 JPEGs up to 4000x3000 held as local copies, so nothing is fetched; files;
// videos) in a MessageStore, shown as ChatBubbles in a ListView at 1280x1024 and
// flicked down and back. Pictures decode on workers at their drawn size. Prints
// "figure: value" lines, a standing scene's frames first, the target figure last.
// Run under Xvfb with real GL, as the tests do.
#include "BenchSupport.h"
#include "support/FrameTiming.h"

#include "session/MessageStore.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "view/chat/bubble/BubbleModels.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <QtQml/qqml.h>

#include <cstdio>
#include <numeric>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int messageCount = 10000;
constexpr int pictureCount = 20;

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
        parameters.originator = Originator::withServiceText(QStringLiteral("agent"), std::nullopt, QStringLiteral("Anna"));
    switch (i % 10) {
    case 0:
    case 5:
        parameters.attachments = QList<AttachData> {AttachData(std::make_shared<ImageAttachment>(
            ImageAttachment::Parameters {.url = QUrl::fromLocalFile(pictures.at((i / 5) % pictureCount)),
                .filename = QStringLiteral("picture.jpg"),
                .mid = QStringLiteral("i%1").arg(i)}))};
        break;
    case 3:
        parameters.attachments = QList<AttachData> {AttachData(std::make_shared<FileAttachment>(
            FileAttachment::Parameters {.url = QUrl(QStringLiteral("https://files.example/report-%1.pdf").arg(i)),
                .mid = QStringLiteral("f%1").arg(i),
                .filename = QStringLiteral("Report %1.pdf").arg(i),
                .filesize = quint64(2048 + i)}))};
        break;
    case 7:
        parameters.attachments = QList<AttachData> {AttachData(std::make_shared<VideoAttachment>(
            VideoAttachment::Parameters {.url = QUrl(QStringLiteral("https://files.example/clip-%1.mp4").arg(i)),
                .filename = QStringLiteral("clip-%1.mp4").arg(i),
                .length = quint64(1572864 + i),
                .mid = QStringLiteral("v%1").arg(i)}))};
        break;
    default:
        parameters.text = i % 4 == 0 ? QStringLiteral("A longer message number %1 that wraps over two or three lines "
                                                      "in a bubble, as answers from support often do.")
                                              .arg(i)
                                      : QStringLiteral("Message %1").arg(i);
    }
    return std::make_shared<ChatMessage>(parameters);
}

const QByteArray scene = R"(
    import QtQuick
    import MivoraChat
    import MivoraBench
    ListView {
        id: list
        objectName: "list"
        model: BenchRows
        cacheBuffer: 400
        BubbleStateStore { id: store }
        delegate: ChatBubble {
            required property var model
            width: list.width
            message: model.message
            stateStore: store
        }
    }
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QSize size(1280, 1024);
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
    qmlRegisterSingletonInstance<QAbstractItemModel>("MivoraBench", 1, 0, "BenchRows", &rows);

    printFrameStats("standing", measureFrames("import QtQuick\nRectangle { color: \"white\" }", size, 300));

    std::vector<double> intervals;
    QElapsedTimer clock;
    int frames = 0;
    qreal direction = 1;
    bool turned = false;
    const int target = 900;
    measureFrames(scene, size, target + 60, [&](QQuickItem *list, int frame) {
        if (frame < 30)
            return; // the first screen settles
        if (frame > 30) {
            intervals.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        clock.start();
        if (++frames > target)
            return;
        const qreal y = list->property("contentY").toReal() + direction * 60;
        if (!turned && frames >= target / 2) {
            direction = -direction;
            turned = true;
        }
        list->setProperty("contentY", std::max<qreal>(y, list->property("originY").toReal()));
    });
    if (intervals.empty()) {
        std::fprintf(stderr, "bench_bubbles: no scroll frames were measured\n");
        return 1;
    }
    figure("bubbles_scroll_frames", static_cast<double>(intervals.size()));
    figure("bubbles_scroll_p50_frame_ms", percentile(intervals, 50));
    figure("bubbles_scroll_max_frame_ms", intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end()));
    figure("bubbles_scroll_p95_frame_ms", percentile(intervals, 95));
    AttachmentEntry::setDownloader(nullptr);
    return 0;
}
