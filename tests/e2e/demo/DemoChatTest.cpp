// The demo host app's chat against the devserver, driven as a user drives it:
// the demo's own QML in a window, mouse clicks and key presses on its named
// items, every step waiting on what the screen shows.
#include "persistence/Keychain.h"
#include "persistence/Storage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "session/CachingService.h"
#include "theme/ChatTheme.h"
#include "view/chat/ChatRowsModel.h"

#include "support/DevServer.h"
#include "support/Wait.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace mivora;
using namespace mivora::test;

namespace {

// How long a step may take on a loaded machine.
constexpr std::chrono::seconds stepPatience(30);

// The visual descendant of `item` named `name` that is shown, or null.
QQuickItem *shownDemoItem(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = shownDemoItem(child, name))
            return found;
    }
    return nullptr;
}

// Where an item sits, for failure messages.
QString demoItemPath(QQuickItem *item)
{
    QString path;
    for (; item; item = item->parentItem())
        path += QStringLiteral(" < ") + item->objectName() + u':'
            + QString::fromLatin1(item->metaObject()->className());
    return path;
}

class DemoChat : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        UserNotificationCenter::setCurrent(std::make_shared<InMemoryUserNotificationCenter>());
        // A message cache of this test's own: no history of an earlier run.
        ASSERT_TRUE(cacheFolder.isValid());
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(cacheFolder.path());
        options.folder = QStringLiteral("chats");
        cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
        keys::cache().register_([cache = cache] { return cache; });
        sdk = MainMivoraChatSDK::create("demo", std::nullopt, "demo-user", ChatTheme::defaultTheme());
        // What the demo's main() hands its QML: the loads have run, none failed.
        demoState.insert(QStringLiteral("finished"), true);
        demoState.insert(QStringLiteral("failures"), 0);
        engine->rootContext()->setContextProperty(QStringLiteral("chatClient"), sdk->chatClient().get());
        engine->rootContext()->setContextProperty(QStringLiteral("demoState"), &demoState);
        engine->rootContext()->setContextProperty(QStringLiteral("chatTheme"), sdk->theme().get());
        engine->addImportPath(QStringLiteral(MIVORA_BINARY_DIR "/qml"));
        engine->load(QUrl::fromLocalFile(QStringLiteral(MIVORA_SOURCE_DIR "/examples/demo/Main.qml")));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    }

    void TearDown() override
    {
        // The window and its pages go; the saves they asked for go out before the
        // folder goes, and the next test's views resolve a chat client of their own.
        engine.reset();
        const std::weak_ptr<ChatClient> client = sdk->chatClient();
        sdk.reset();
        MivoraChatProvider::setDefaultValue(nullptr);
        keys::cache().reset(FactoryResetOptions::registration);
        EXPECT_TRUE(waitUntil([&] { return cache.use_count() == 1 && client.expired(); }, stepPatience));
    }

    // The item named `name` once it is shown, enabled and no page is moving.
    QQuickItem *waitForItem(const QString &name)
    {
        QQuickItem *found = nullptr;
        const bool shown = waitUntil(
            [&] {
                found = shownDemoItem(window->contentItem(), name);
                return found && found->isEnabled() && found->width() > 0 && !stackBusy();
            },
            stepPatience);
        return shown ? found : nullptr;
    }

    bool stackBusy() const
    {
        QObject *stack = window->property("entry").value<QObject *>()->property("stack").value<QObject *>();
        return stack->property("view").value<QObject *>()->property("busy").toBool();
    }
    int stackDepth() const
    {
        QObject *stack = window->property("entry").value<QObject *>()->property("stack").value<QObject *>();
        return stack->property("depth").toInt();
    }

    // A left click in the middle of the item named `name`.
    void click(const QString &name)
    {
        QQuickItem *item = waitForItem(name);
        ASSERT_NE(item, nullptr) << qPrintable(name) << " is not shown";
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Key presses that carry each character of `text` (an emoji's surrogate
    // pair in one press), as a keyboard layout sends them.
    void type(const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            i += length - 1;
            const QChar first = character.at(0);
            const auto key = first.isLetterOrNumber() && first.unicode() < 0x80
                ? Qt::Key(first.toUpper().unicode())
                : first == u' ' ? Qt::Key_Space
                                : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, window, key, character, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, key, character, Qt::NoModifier);
        }
    }

    // The shown chat screen's rows.
    ChatRowsModel *chatRows()
    {
        QQuickItem *list = waitForItem(QStringLiteral("messageList"));
        if (!list)
            return nullptr;
        QObject *screen = list->parentItem()->property("screen").value<QObject *>();
        return screen ? screen->property("rows").value<ChatRowsModel *>() : nullptr;
    }

    static QString textOf(const ChatRowsModel &rows, int row)
    {
        return rows.index(row).data(MessageStore::TextRole).toString();
    }
    static int rowWithText(const ChatRowsModel &rows, const QString &text, const QString &type)
    {
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (textOf(rows, row) == text && rows.index(row).data(MessageStore::TypeRole).toString() == type)
                return row;
        }
        return -1;
    }

    QTemporaryDir cacheFolder;
    std::shared_ptr<CachingService> cache;
    std::shared_ptr<MainMivoraChatSDK> sdk;
    QQmlPropertyMap demoState;
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QPointer<QQuickWindow> window;
};

} // namespace

TEST_F(DemoChat, opensAConversationSendsATextGetsTheReplyAndGoesBack)
{
    const qsizetype connectionsBefore = server().log("connection").size();
    click(QStringLiteral("sessionRow0"));
    ASSERT_TRUE(waitUntil([&] { return stackDepth() == 2; }, stepPatience));

    // Connected: the skeleton gives way to the list.
    ChatRowsModel *rows = chatRows();
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] { return !shownDemoItem(window->contentItem(), QStringLiteral("skeleton")); }, stepPatience))
        << "still the skeleton"
        << qPrintable(demoItemPath(shownDemoItem(window->contentItem(), QStringLiteral("skeleton"))));
    const QList<QJsonObject> connections = server().waitForLog(
        "connection", connectionsBefore + 1, int(std::chrono::milliseconds(stepPatience).count()));
    ASSERT_GT(connections.size(), connectionsBefore);
    const QString socketId = connections.constLast()["id"].toString();

    // Every status the sent text shows, in order.
    const QString text = QStringLiteral("Привет 👋 https://example.org");
    QStringList statuses;
    const auto record = [&] {
        const int row = rowWithText(*rows, text, QStringLiteral("inbound"));
        const QString status
            = row < 0 ? QString() : rows->index(row).data(MessageStore::StatusRole).toString();
        if (!status.isEmpty() && (statuses.isEmpty() || statuses.constLast() != status))
            statuses.append(status);
    };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows, record);
    QObject::connect(rows, &QAbstractItemModel::dataChanged, rows, record);
    QObject::connect(rows, &QAbstractItemModel::modelReset, rows, record);

    click(QStringLiteral("composerField"));
    QQuickItem *field = waitForItem(QStringLiteral("composerField"));
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, stepPatience))
        << "the click gives the field the focus";
    type(text);
    ASSERT_TRUE(waitUntil([&] { return field->property("text").toString() == text; }, stepPatience))
        << qPrintable(field->property("text").toString());
    const int before = rows->rowCount();
    click(QStringLiteral("sendButton"));

    // The local copy at once, then the server's: one row that turns sent (or read).
    ASSERT_TRUE(
        waitUntil([&] { return !statuses.isEmpty() && statuses.constLast() != u"sending"; }, stepPatience))
        << qPrintable(statuses.join(u','));
    EXPECT_EQ(statuses.constFirst(), u"sending");
    EXPECT_TRUE(statuses.contains(u"sent") || statuses.contains(u"read")) << qPrintable(statuses.join(u','));
    EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }, stepPatience))
        << "the composer is cleared";

    // The operator's answer comes in below it and the list follows it into view.
    const QString answer = QStringLiteral("Echo: ") + text;
    ASSERT_TRUE(
        waitUntil([&] { return rowWithText(*rows, answer, QStringLiteral("outbound")) >= 0; }, stepPatience));
    const int mine = rowWithText(*rows, text, QStringLiteral("inbound"));
    const int theirs = rowWithText(*rows, answer, QStringLiteral("outbound"));
    EXPECT_LT(mine, theirs);
    int copies = 0;
    for (int row = 0; row < rows->rowCount(); ++row)
        copies += textOf(*rows, row) == text;
    EXPECT_EQ(copies, 1) << "the server's copy replaced the local one";
    EXPECT_GE(rows->rowCount(), before + 2);
    auto *list = waitForItem(QStringLiteral("messageList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(waitUntil(
        [&] {
            // The list shows the rows newest first, from the bottom up.
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
                Q_ARG(int, rows->rowCount() - 1 - theirs));
            if (!row || !list->property("atYEnd").toBool())
                return false;
            const QRectF shown = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            return shown.top() >= 0 && shown.bottom() <= list->height() + 1;
        },
        stepPatience))
        << "the answer is in view";

    // The attach menu opens on its button and closes on Cancel, sending nothing.
    const int rowsBeforeMenu = rows->rowCount();
    click(QStringLiteral("attachButton"));
    ASSERT_NE(waitForItem(QStringLiteral("cancelAction")), nullptr) << "the attach menu opens";
    EXPECT_NE(shownDemoItem(window->contentItem(), QStringLiteral("photoLibraryAction")), nullptr);
    click(QStringLiteral("cancelAction"));
    EXPECT_TRUE(waitUntil(
        [&] { return !shownDemoItem(window->contentItem(), QStringLiteral("cancelAction")); }, stepPatience))
        << "Cancel closes the menu";
    EXPECT_EQ(rows->rowCount(), rowsBeforeMenu);
    // Once closed it opens again.
    click(QStringLiteral("attachButton"));
    ASSERT_NE(waitForItem(QStringLiteral("cancelAction")), nullptr) << "the attach menu opens again";
    click(QStringLiteral("cancelAction"));
    ASSERT_TRUE(waitUntil(
        [&] { return !shownDemoItem(window->contentItem(), QStringLiteral("cancelAction")); }, stepPatience));

    // Back: the session list again, and the chat's socket is gone.
    click(QStringLiteral("backButton"));
    ASSERT_TRUE(waitUntil([&] { return stackDepth() == 1 && !stackBusy(); }, stepPatience));
    EXPECT_NE(waitForItem(QStringLiteral("sessionRow0")), nullptr);
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QJsonObject &entry : server().log("disconnect")) {
                if (entry["id"].toString() == socketId)
                    return true;
            }
            return false;
        },
        stepPatience))
        << "the devserver saw the chat's socket go";
}
