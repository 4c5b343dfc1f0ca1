// The chat screen over a cached history of 10,000 messages (the bubble
// gallery's messages over and over, each with a fresh mid and date), its
// connection reported at once by a stand-in, in a phone-sized window: the time
// from building the screen to the first frame that shows the bottom rows, the
// rows made for it, and the chat's scroll figure (as bench_bubbles takes it:
// 60 px a frame up from the bottom and back down) over the screen's own list.
// The open time is also split: building the screen, handing it the chat, the
// first frame.
// Run under xvfb-run. Prints "figure: value" lines; the last one is
// chatscreen_open_ms.

#include "BenchSupport.h"
#include "support/FrameTiming.h"
#include "support/ShownWindow.h"

#include "model/ChatMessage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "view/chat/ChatScreenController.h"
#include "json/Decoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int messageCount = 10000;
constexpr int scrollFrames = 600;
const QSize windowSize(400, 800);

const QByteArray screenQml = R"(
    import QtQuick
    import MivoraChat
    ChatView {}
)";

// What the window shows before a chat is pushed: the entry view's session rows.
const QByteArray entryQml = R"(
    import QtQuick
    import MivoraChat
    Column {
        Repeater {
            model: 8
            SessionRow {
                width: 400
                leftPadding: 16
                rightPadding: 16
                header: "Заказы " + index
                description: "Доставка и возврат, курьер приедет завтра с 10:00 до 14:00"
                timeLabel: "вчера"
                symbol: "shippingbox"
                threadId: "thread-" + index
            }
        }
    }
)";

QList<std::shared_ptr<ChatMessage>> galleryMessages()
{
    QFile file(QStringLiteral(MIVORA_SOURCE_DIR "/tests/fixtures/bubbles.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no gallery fixture");
    QList<std::shared_ptr<ChatMessage>> messages;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue section : root.value(QStringLiteral("sections")).toArray()) {
        for (const QJsonValue record : section.toObject().value(QStringLiteral("messages")).toArray()) {
            const QByteArray json = QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact);
            messages.append(std::make_shared<ChatMessage>(JSONDecoder().decode<ChatMessage>(json)));
        }
    }
    return messages;
}

// A chat state holding `count` messages cycled from the gallery, 40 s apart.
std::unique_ptr<ChatModel> cachedChat(const QList<std::shared_ptr<ChatMessage>> &gallery, int count)
{
    ChatModel::Parameters parameters;
    parameters.companyId = QStringLiteral("bench");
    parameters.threadId = QStringLiteral("bench-thread");
    parameters.userId = QStringLiteral("bench-user");
    auto chat = std::make_unique<ChatModel>(parameters);
    QList<std::shared_ptr<ChatMessage>> messages;
    messages.reserve(count);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-40LL * count);
    for (int i = 0; i < count; ++i) {
        auto message = std::make_shared<ChatMessage>(*gallery.at(i % gallery.size()));
        message->mid = QStringLiteral("bench-%1").arg(i);
        message->date = start.addSecs(40LL * i);
        messages.append(std::move(message));
    }
    chat->chatModel()->reset(std::move(messages));
    return chat;
}

ChatScreenController *screenOf(QQuickItem *root)
{
    return qobject_cast<ChatScreenController *>(root->property("screen").value<QObject *>());
}

QQuickItem *listOf(QQuickItem *root)
{
    return root->findChild<QQuickItem *>(QStringLiteral("messageList"));
}

// The rows the list has made (its delegates carry a mid).
int rowsMade(QQuickItem *list)
{
    int made = 0;
    const auto *content = list->property("contentItem").value<QQuickItem *>();
    for (const QQuickItem *child : content->childItems()) {
        if (child->property("mid").isValid())
            ++made;
    }
    return made;
}

// From building the screen to the first frame that shows the bottom rows, as
// a push in a running app: the engine has the module loaded and the window has
// shown the session list. The chat state is read from the cache before.
struct OpenSplit
{
    double buildMs = 0; // the screen's QML made
    double chatMs = 0; // the chat handed to it, connected, in the window
    double frameMs = 0; // to the first frame showing the bottom rows
    double mainCpuMs = 0; // CPU time of the GUI thread over the whole open
};

double threadCpuMs()
{
    return double(threadCpuNs()) / 1e6;
}

double openMs(std::unique_ptr<ChatModel> chat, int &made, OpenSplit &split)
{
    QQuickWindow window;
    showWindow(window, windowSize);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
    // As an app's QML Window does: asynchronous loads run between frames.
    engine.setIncubationController(window.incubationController());
    {
        QQmlComponent entry(&engine);
        entry.setData(entryQml, QUrl(QStringLiteral("qrc:/bench/entry.qml")));
        std::unique_ptr<QObject> list(entry.create());
        auto *item = qobject_cast<QQuickItem *>(list.get());
        if (!item) {
            std::fprintf(stderr, "chatscreen: %s\n", qPrintable(entry.errorString()));
            return -1;
        }
        item->setParentItem(window.contentItem());
        waitForFrame(window);
    }

    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    QQmlComponent component(&engine);
    component.setData(screenQml, QUrl(QStringLiteral("qrc:/bench/chatscreen.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *root = qobject_cast<QQuickItem *>(object.get());
    if (!root) {
        std::fprintf(stderr, "chatscreen: %s\n", qPrintable(component.errorString()));
        return -1;
    }
    const auto since
        = [&clock](double before) { return static_cast<double>(clock.nsecsElapsed()) / 1e6 - before; };
    split.buildMs = since(0);
    ChatScreenController *screen = screenOf(root);
    screen->setChatModel(std::move(chat));
    screen->setConnectionStandIn(true);
    root->setParentItem(window.contentItem());
    root->setSize(windowSize);
    split.chatMs = since(split.buildMs);
    QQuickItem *list = listOf(root);
    waitForFrame(window, [list] {
        return list->property("count").toInt() == messageCount && list->property("atYEnd").toBool();
    });
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    split.frameMs = elapsed - split.buildMs - split.chatMs;
    split.mainCpuMs = threadCpuMs() - cpuStart;
    made = rowsMade(list);
    window.hide();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    const QList<std::shared_ptr<ChatMessage>> gallery = galleryMessages();

    int made = 0;
    OpenSplit split;
    const double open = openMs(cachedChat(gallery, messageCount), made, split);

    // Up from the bottom, 60 px a frame, for the first half; back down in the
    // second. The first 30 frames after the chat is set let it settle.
    std::unique_ptr<ChatModel> chat = cachedChat(gallery, messageCount);
    std::vector<double> intervals;
    QElapsedTimer clock;
    int moved = 0;
    // Frames are asked for until every step has been drawn (twice as many at most).
    measureFrames(screenQml, windowSize, 2 * scrollFrames, [&](QQuickItem *root, int frame) {
        if (frame == 0) {
            screenOf(root)->setChatModel(std::move(chat));
            screenOf(root)->setConnectionStandIn(true);
        }
        if (frame < 30 || moved > scrollFrames)
            return;
        if (frame > 30)
            intervals.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        clock.start();
        if (++moved > scrollFrames)
            return;
        QQuickItem *list = listOf(root);
        const qreal step = moved <= scrollFrames / 2 ? -60 : 60;
        const qreal top = list->property("originY").toReal();
        const qreal bottom = top + std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        list->setProperty("contentY", std::clamp(list->property("contentY").toReal() + step, top, bottom));
    });
    if (intervals.empty()) {
        std::fprintf(stderr, "chatscreen: no scroll frames were measured\n");
        return 1;
    }
    figure("chatscreen_scroll_frames", static_cast<double>(intervals.size()));
    figure("chatscreen_scroll_p50_frame_ms", percentile(intervals, 50));
    figure("chatscreen_scroll_max_frame_ms", *std::max_element(intervals.begin(), intervals.end()));
    figure("chatscreen_scroll_p95_frame_ms", percentile(intervals, 95));
    figure("chatscreen_delegates_at_open", made);
    figure("chatscreen_open_build_ms", split.buildMs);
    figure("chatscreen_open_chat_ms", split.chatMs);
    figure("chatscreen_open_frame_ms", split.frameMs);
    figure("chatscreen_open_gui_cpu_ms", split.mainCpuMs);
    figure("chatscreen_open_ms", open);
    return 0;
}
