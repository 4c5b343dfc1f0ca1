// The chat screen over a cached history of 10,000 messages (the bubble
// gallery's messages over and over, each with a fresh mid and date), its
// connection reported at once by a stand-in, in a phone-sized window.
//
// Opening: from building the screen to the first frame that shows the bottom
// rows, as a push in a running app over the entry view (its session rows).
// Each first open in a process runs in a process of its own (this program
// with "--open cold" or "--open preloaded"), the two kinds in turn:
// - cold: the entry view without the chat screen's preload, so
//   the open loads the screen's types and their modules' plugins itself;
// - preloaded: the entry view with it (ComponentPreload, as the library's
//   entry view does), shown for a second before the open.
// Each such process then opens the reference, a bare QML page opening the
// same model (a plain ListView of the messages' texts, positioned at its
// end), twice, and the screen again (its second open). Also printed: the
// entry view's first frame, the preload's time, and the GUI thread's longest
// stall while the entry view shows for that second (with and without it).
//
// Scrolling (as bench_bubbles takes it): 60 px a frame up from the bottom and
// back down, over the screen's own list and over the same plain list of the
// same model, in turn.
//
// The first argument: how many pairs of runs (3). Run under xvfb-run. Prints
// "figure: value" lines; the last one is the target chatscreen_open_ratio: the
// first open after the preload over the bare page's open (at most 2); also
// chatscreen_scroll_p95_ratio (at most 1.5) and
// chatscreen_first_to_second_open_ratio (at most 1.2).

#include "BenchSupport.h"
#include "support/FrameClock.h"
#include "support/FrameTiming.h"
#include "support/Reference.h"
#include "support/ShownWindow.h"

#include "model/ChatMessage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "ui/ComponentPreload.h"
#include "view/chat/ChatScreenController.h"
#include "json/Decoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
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

// What the window shows before a chat is pushed: the entry view's session
// rows, with the chat screen's preload as the entry view has it, or without.
QByteArray entryQml(bool preload)
{
    return QStringLiteral(R"(
        import QtQuick
        import MivoraChat
        Column {
            %1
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
    )")
        .arg(
            preload ? QStringLiteral(
                R"(ComponentPreload { source: "qrc:/qt-project.org/imports/MivoraChat/view/chat/ChatView.qml" })")
                    : QString())
        .toUtf8();
}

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

// The bare page: the chat's messages as a plain list, opened at its end.
QVariantMap bareProperties(ChatModel &chat)
{
    return {{QStringLiteral("model"), QVariant::fromValue<QObject *>(chat.chatModel())}};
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

double threadCpuMs()
{
    return double(threadCpuNs()) / 1e6;
}

double elapsedMs(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The window and engine of an app showing the entry view, in which pages open
// and close.
class App
{
public:
    explicit App(bool preload)
    {
        showWindow(m_window, windowSize);
        m_engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
        // As an app's QML Window does: asynchronous loads run between frames.
        m_engine.setIncubationController(m_window.incubationController());
        QElapsedTimer clock;
        clock.start();
        QQmlComponent entry(&m_engine);
        entry.setData(entryQml(preload), QUrl(QStringLiteral("qrc:/bench/entry.qml")));
        m_entry.reset(qobject_cast<QQuickItem *>(entry.create()));
        if (!m_entry)
            qFatal("chatscreen: %s", qPrintable(entry.errorString()));
        m_entry->setParentItem(m_window.contentItem());
        waitForFrame(m_window);
        m_entryFirstFrameMs = elapsedMs(clock);
    }

    double entryFirstFrameMs() const { return m_entryFirstFrameMs; }
    ComponentPreload *preload() const { return m_entry->findChild<ComponentPreload *>(); }

    // Builds a page of `qml` (its root with `properties`), hands it to `setUp`,
    // and times it to the first frame after which `ready(root)` holds; the page
    // then goes, and the entry view shows again.
    double open(const QByteArray &qml, const QVariantMap &properties,
        const std::function<void(QQuickItem *)> &setUp, const std::function<bool(QQuickItem *)> &ready)
    {
        QElapsedTimer clock;
        clock.start();
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/page.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        auto *root = qobject_cast<QQuickItem *>(object.get());
        if (!root)
            qFatal("chatscreen: %s", qPrintable(component.errorString()));
        if (setUp)
            setUp(root);
        root->setParentItem(m_window.contentItem());
        root->setSize(windowSize);
        waitForFrame(m_window, [&] { return ready(root); });
        const double elapsed = elapsedMs(clock);
        object.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitForFrame(m_window);
        return elapsed;
    }

private:
    QQuickWindow m_window;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickItem> m_entry;
    double m_entryFirstFrameMs = 0;
};

bool showsBottomRows(QQuickItem *list)
{
    return list && list->property("count").toInt() == messageCount && list->property("atYEnd").toBool();
}

// The opens of one process, printed as figures: the screen's first open (with
// its split: building the screen, handing it the chat, to the first frame,
// the GUI thread's CPU time), the bare page's opens, the screen's second open.
int runOpens(bool preload)
{
    const QList<std::shared_ptr<ChatMessage>> gallery = galleryMessages();
    App app(preload);
    figure("entry_first_frame_ms", app.entryFirstFrameMs());

    // The entry view shows for a second; the GUI thread's heartbeat meanwhile.
    FrameClock heartbeat;
    heartbeat.start();
    QElapsedTimer shown;
    shown.start();
    double preloadMs = -1;
    while (shown.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (preload && preloadMs < 0 && app.preload()->status() == ComponentPreload::Status::ready)
            preloadMs = elapsedMs(shown);
    }
    heartbeat.stop();
    if (preload)
        figure("preload_ms", preloadMs);
    figure("wait_busiest_gap_cpu_ms", heartbeat.busiestMs());
    figure("wait_longest_stall_ms", heartbeat.longestMs());

    // The screen's open; its figures "<kind>_...".
    const auto screen = [&](const std::string &kind) {
        std::unique_ptr<ChatModel> chat = cachedChat(gallery, messageCount);
        double buildMs = 0;
        double chatMs = 0;
        double guiCpuMs = 0;
        int made = 0;
        const double cpuStart = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        const double openMs = app.open(
            screenQml, {},
            [&](QQuickItem *root) {
                buildMs = elapsedMs(clock);
                screenOf(root)->setChatModel(std::move(chat));
                screenOf(root)->setConnectionStandIn(true);
                chatMs = elapsedMs(clock) - buildMs;
            },
            [&](QQuickItem *root) {
                if (!showsBottomRows(listOf(root)))
                    return false;
                guiCpuMs = threadCpuMs() - cpuStart;
                made = rowsMade(listOf(root));
                return true;
            });
        figure((kind + "_delegates").c_str(), made);
        figure((kind + "_build_ms").c_str(), buildMs);
        figure((kind + "_chat_ms").c_str(), chatMs);
        figure((kind + "_frame_ms").c_str(), openMs - buildMs - chatMs);
        figure((kind + "_gui_cpu_ms").c_str(), guiCpuMs);
        figure((kind + "_ms").c_str(), openMs);
    };
    const auto bare = [&] {
        std::unique_ptr<ChatModel> chat = cachedChat(gallery, messageCount);
        return app.open(plainListQml(windowSize, QStringLiteral("text"), true), bareProperties(*chat), {},
            [](QQuickItem *root) { return showsBottomRows(root); });
    };
    // In turn: the screen, the bare page twice, the screen again.
    screen("first_open");
    const double bareOpens[] = {bare(), bare()};
    screen("second_open");
    figure("bare_open_ms", (bareOpens[0] + bareOpens[1]) / 2);
    return 0;
}

using Figures = std::map<std::string, std::vector<double>>;

// Runs this program with "--open <kind>" and adds the figures it prints.
bool runOpenProcess(const QString &kind, Figures &figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), kind});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "chatscreen: the %s opens failed\n", qPrintable(kind));
        return false;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0)
            figures[line.left(colon).toStdString()].push_back(line.mid(colon + 2).toDouble());
    }
    return true;
}

double medianOf(const Figures &figures, const std::string &name)
{
    const auto found = figures.find(name);
    return found == figures.end() || found->second.empty() ? -1 : median(found->second);
}

double largestOf(const Figures &figures, const std::string &name)
{
    const auto found = figures.find(name);
    return found == figures.end() || found->second.empty()
        ? -1
        : *std::max_element(found->second.begin(), found->second.end());
}

// The scroll over the list `listOfRoot(root)` gives: 30 frames to settle after
// `begin(root)`, then up from the bottom 60 px a frame for the first half and
// back down in the second; the intervals of those frames.
FrameStats scroll(const QByteArray &qml, const QVariantMap &properties,
    const std::function<void(QQuickItem *)> &begin,
    const std::function<QQuickItem *(QQuickItem *)> &listOfRoot)
{
    std::vector<double> intervals;
    QElapsedTimer clock;
    int moved = 0;
    FrameOptions options;
    options.properties = properties;
    options.finished = [&] { return moved > scrollFrames; };
    // Frames are asked for until every step has been drawn (the render thread
    // draws frames of its own for the screen's animators: four times as many at most).
    measureFrames(
        qml, windowSize, 4 * scrollFrames,
        [&](QQuickItem *root, int frame) {
            if (frame == 0 && begin)
                begin(root);
            if (frame < 30 || moved > scrollFrames)
                return;
            if (frame > 30)
                intervals.push_back(elapsedMs(clock));
            clock.start();
            if (++moved > scrollFrames)
                return;
            QQuickItem *list = listOfRoot(root);
            const qreal step = moved <= scrollFrames / 2 ? -60 : 60;
            const qreal top = list->property("originY").toReal();
            const qreal bottom
                = top + std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
            list->setProperty(
                "contentY", std::clamp(list->property("contentY").toReal() + step, top, bottom));
        },
        options);
    return frameStats(intervals);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype open = arguments.indexOf(QStringLiteral("--open")); open > 0)
        return runOpens(arguments.value(open + 1) == QStringLiteral("preloaded"));

    const int pairs = pairsArgument();
    // Each first open in a process of its own, the two kinds in turn.
    Figures cold;
    Figures preloaded;
    bool opened = true;
    alternate(
        pairs, [&] { opened = runOpenProcess(QStringLiteral("cold"), cold) && opened; },
        [&] { opened = runOpenProcess(QStringLiteral("preloaded"), preloaded) && opened; });
    if (!opened)
        return 1;

    const QList<std::shared_ptr<ChatMessage>> gallery = galleryMessages();
    std::vector<FrameStats> ours;
    std::vector<FrameStats> plain;
    alternate(
        pairs,
        [&] {
            std::unique_ptr<ChatModel> chat = cachedChat(gallery, messageCount);
            ours.push_back(scroll(
                screenQml, {},
                [&](QQuickItem *root) {
                    screenOf(root)->setChatModel(std::move(chat));
                    screenOf(root)->setConnectionStandIn(true);
                },
                listOf));
        },
        [&] {
            std::unique_ptr<ChatModel> chat = cachedChat(gallery, messageCount);
            plain.push_back(scroll(plainListQml(windowSize, QStringLiteral("text"), true),
                bareProperties(*chat), {}, [](QQuickItem *root) { return root; }));
        });
    for (const FrameStats &run : ours) {
        if (run.frames == 0) {
            std::fprintf(stderr, "chatscreen: no scroll frames were measured\n");
            return 1;
        }
    }
    printFrameComparison(
        "chatscreen_scroll", ours, "chatscreen_plain_list_scroll", plain, "chatscreen_scroll_p95_ratio");

    figure("chatscreen_entry_first_frame_ms", medianOf(preloaded, "entry_first_frame_ms"));
    figure("chatscreen_idle_busiest_gap_cpu_ms", largestOf(cold, "wait_busiest_gap_cpu_ms"));
    figure("chatscreen_idle_longest_stall_ms", largestOf(cold, "wait_longest_stall_ms"));
    figure("chatscreen_preload_ms", medianOf(preloaded, "preload_ms"));
    figure("chatscreen_preload_busiest_gap_cpu_ms", largestOf(preloaded, "wait_busiest_gap_cpu_ms"));
    figure("chatscreen_preload_longest_stall_ms", largestOf(preloaded, "wait_longest_stall_ms"));
    // Each open's split: building the screen, handing it the chat, to the first
    // frame showing the bottom rows; the GUI thread's CPU time over it.
    const auto split = [](const Figures &figures, const std::string &from, const std::string &to) {
        for (const char *part : {"_delegates", "_build_ms", "_chat_ms", "_frame_ms", "_gui_cpu_ms"})
            figure((to + part).c_str(), medianOf(figures, from + part));
    };
    split(cold, "first_open", "chatscreen_cold_open");
    figure("chatscreen_cold_open_ms", medianOf(cold, "first_open_ms"));
    split(preloaded, "second_open", "chatscreen_second_open");
    figure("chatscreen_second_open_ms", medianOf(preloaded, "second_open_ms"));
    split(preloaded, "first_open", "chatscreen_open");
    const std::vector<double> &first = preloaded["first_open_ms"];
    figure("chatscreen_first_to_second_open_ratio", medianRatio(first, preloaded["second_open_ms"]));
    figure("chatscreen_bare_open_ms", medianOf(preloaded, "bare_open_ms"));
    figure("chatscreen_open_ms", medianOf(preloaded, "first_open_ms"));
    figure("chatscreen_open_ratio", medianRatio(first, preloaded["bare_open_ms"]));
    return 0;
}
