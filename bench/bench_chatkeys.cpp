// Tab and Shift+Tab over a chat screen of 10,000 real rows whose only
// controls are at the two ends: the oldest message failed (its mark is a
// stop), the newest has server buttons; all between are texts.
// Three keys, each from its start again and again:
// - up: Shift+Tab from the newest row's first button (to the oldest's mark);
// - down: Tab from the oldest's mark (to the newest's first button);
// - enter: Shift+Tab from the composer's first control with the list in the
//   middle of the history, no stop in view (into the list).
// Each key is timed as the GUI thread's CPU time from the press to the next
// frame drawn, and the rows the list made for it are counted; the same key on
// the same screen without the list's tab order (Qt's chain alone) runs in
// turn for a same-run ratio; so does the list's own jump there (to the
// oldest row, without a key), what making the rows of the screen a key goes
// to costs in any case.
// The first argument: how many pairs of runs (3). Run under xvfb-run. Prints
// "figure: value" lines; the last one is the target chatkeys_key_p95_ms: the
// worst of the three keys' p95 with the order (at most 16).

#include "BenchSupport.h"
#include "support/Reference.h"
#include "support/ShownWindow.h"

#include "model/ChatMessage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "view/chat/ChatScreenController.h"
#include "json/Decoder.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int messageCount = 10000;
constexpr int keysPerRun = 20;
const QSize windowSize(400, 800);

const QByteArray pageQml = R"(
    import QtQuick
    import MivoraChat
    ChatView {}
)";

std::shared_ptr<ChatMessage> message(const QJsonObject &json)
{
    const QByteArray data = QJsonDocument(json).toJson(QJsonDocument::Compact);
    return std::make_shared<ChatMessage>(JSONDecoder().decode<ChatMessage>(data));
}

// Texts, 40 s apart; the oldest failed, the newest with buttons.
std::unique_ptr<ChatModel> chat()
{
    ChatModel::Parameters parameters;
    parameters.companyId = QStringLiteral("bench");
    parameters.threadId = QStringLiteral("bench-thread");
    parameters.userId = QStringLiteral("bench-user");
    auto chat = std::make_unique<ChatModel>(parameters);
    QList<std::shared_ptr<ChatMessage>> messages;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-40LL * messageCount);
    for (int i = 0; i < messageCount; ++i) {
        QJsonObject json {{"mid", QStringLiteral("keys-%1").arg(i)},
            {"type", i % 2 ? QStringLiteral("outbound") : QStringLiteral("inbound")},
            {"text", QStringLiteral("Сообщение %1: доставка завтра с 10:00 до 14:00").arg(i)},
            {"status", i == 0 ? QStringLiteral("error") : QStringLiteral("read")},
            {"date", start.addSecs(40LL * i).toString(Qt::ISODateWithMs)}};
        if (i == messageCount - 1) {
            json.insert("type", QStringLiteral("outbound"));
            json.insert("buttons",
                QJsonArray {QJsonObject {{"type", "postback"}, {"value", "yes"}, {"caption", "Да"}},
                    QJsonObject {{"type", "postback"}, {"value", "no"}, {"caption", "Нет"}}});
        }
        messages.append(message(json));
    }
    chat->chatModel()->reset(std::move(messages));
    return chat;
}

// Counts the rows a list makes (its content item's new children).
class RowCounter
{
public:
    explicit RowCounter(QQuickItem *list)
        : m_content(list->property("contentItem").value<QQuickItem *>())
    {
        for (QQuickItem *child : m_content->childItems())
            m_seen.insert(child);
        QObject::connect(m_content, &QQuickItem::childrenChanged, m_content, [this] {
            for (QQuickItem *child : m_content->childItems()) {
                if (!m_seen.contains(child)) {
                    m_seen.insert(child);
                    ++m_made;
                    QObject::connect(child, &QObject::destroyed, m_content,
                        [this, child] { m_seen.remove(child); });
                }
            }
        });
    }
    int made() const { return m_made; }

private:
    QQuickItem *m_content;
    QSet<QQuickItem *> m_seen;
    int m_made = 0;
};

struct Samples
{
    std::vector<double> ms;
    std::vector<double> rows;
};

double p95(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * 0.95))];
}

void settle(QQuickWindow &window)
{
    for (int i = 0; i < 3; ++i)
        waitForFrame(window);
}

// The chat screen in `window`, with or without its list's tab order; each key
// `keysPerRun` times, added to `samples` ("up", "down", "enter").
void run(QQuickWindow &window, QQmlEngine &engine, bool order, std::map<std::string, Samples> &samples)
{
    QQmlComponent component(&engine);
    component.setData(pageQml, QUrl(QStringLiteral("qrc:/bench/keys.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *root = qobject_cast<QQuickItem *>(object.get());
    if (!root)
        qFatal("chatkeys: %s", qPrintable(component.errorString()));
    auto *screen = qobject_cast<ChatScreenController *>(root->property("screen").value<QObject *>());
    screen->setChatModel(chat());
    screen->setConnectionStandIn(true);
    root->setParentItem(window.contentItem());
    root->setSize(windowSize);
    auto *list = root->property("list").value<QQuickItem *>();
    waitForFrame(window, [&] {
        return list->property("count").toInt() == messageCount && list->property("atYEnd").toBool();
    });
    settle(window);
    if (!order) {
        for (QObject *child : list->children()) {
            if (child->inherits("mivora::ListTabOrder"))
                delete child;
        }
    }
    auto *composer = root->property("composerSlot").value<QQuickItem *>()->property("item").value<QQuickItem *>();
    const auto rowWith = [&](int index) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* Center */));
        QMetaObject::invokeMethod(list, "forceLayout");
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        return row;
    };
    // The first stop of the row at `index` (model order: newest first).
    const auto stopOf = [&](int index) -> QQuickItem * {
        QQuickItem *row = rowWith(index);
        QQuickItem *first = row ? row->nextItemInFocusChain(true) : nullptr;
        return first && row->isAncestorOf(first) ? first : nullptr;
    };
    RowCounter counter(list);
    const auto key = [&](const std::string &name, const std::function<void()> &start, bool back) {
        for (int i = 0; i < keysPerRun; ++i) {
            start();
            settle(window);
            const int made = counter.made();
            const long long cpu = threadCpuNs();
            const Qt::KeyboardModifiers modifiers = back ? Qt::ShiftModifier : Qt::NoModifier;
            const int code = back ? Qt::Key_Backtab : Qt::Key_Tab;
            QKeyEvent press(QEvent::KeyPress, code, modifiers);
            QCoreApplication::sendEvent(&window, &press);
            QKeyEvent release(QEvent::KeyRelease, code, modifiers);
            QCoreApplication::sendEvent(&window, &release);
            waitForFrame(window);
            samples[name].ms.push_back(double(threadCpuNs() - cpu) / 1e6);
            samples[name].rows.push_back(counter.made() - made);
        }
    };
    key("up", [&] {
        if (QQuickItem *stop = stopOf(0)) {
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            stop->forceActiveFocus(Qt::TabFocusReason);
        }
    }, true);
    key("down", [&] {
        if (QQuickItem *stop = stopOf(messageCount - 1))
            stop->forceActiveFocus(Qt::TabFocusReason);
    }, false);
    key("enter", [&] {
        rowWith(messageCount / 2);
        composer->nextItemInFocusChain(true)->forceActiveFocus(Qt::TabFocusReason);
    }, true);
    if (!order) {
        for (int i = 0; i < keysPerRun; ++i) {
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            settle(window);
            const int made = counter.made();
            const long long cpu = threadCpuNs();
            QMetaObject::invokeMethod(
                list, "positionViewAtIndex", Q_ARG(int, messageCount - 1), Q_ARG(int, 4 /* Contain */));
            waitForFrame(window);
            samples["jump"].ms.push_back(double(threadCpuNs() - cpu) / 1e6);
            samples["jump"].rows.push_back(counter.made() - made);
        }
    }
    object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitForFrame(window);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
    const int pairs = pairsArgument();
    QQuickWindow window;
    showWindow(window, windowSize);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
    std::map<std::string, Samples> ours;
    std::map<std::string, Samples> plain;
    alternate(pairs, [&] { run(window, engine, true, ours); }, [&] { run(window, engine, false, plain); });
    figure("chatkeys_jump_reference_rows_made_p95", p95(plain["jump"].rows));
    figure("chatkeys_jump_reference_p95_ms", p95(plain["jump"].ms));
    double worst = 0;
    for (const char *name : {"up", "down", "enter"}) {
        const std::string prefix = std::string("chatkeys_") + name;
        const double ms = p95(ours[name].ms);
        const double bare = p95(plain[name].ms);
        figure((prefix + "_rows_made_p95").c_str(), p95(ours[name].rows));
        figure((prefix + "_chain_only_rows_made_p95").c_str(), p95(plain[name].rows));
        figure((prefix + "_chain_only_p95_ms").c_str(), bare);
        figure((prefix + "_p95_ms").c_str(), ms);
        figure((prefix + "_p95_ratio").c_str(), bare > 0 ? ms / bare : -1);
        worst = std::max(worst, ms);
    }
    figure("chatkeys_key_p95_ms", worst);
    return 0;
}
