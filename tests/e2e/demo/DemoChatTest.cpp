// The demo host app's chat against the devserver, driven as a user drives it:
// the demo's own QML in a window, mouse clicks and key presses on its named
// items, every step waiting on what the screen shows. Each step leaves a
// screenshot in the build's screenshots folder (demo-chat-<step>.png); the
// devserver's switches hold a state (a message not yet accepted, an operator
// still typing) while it is looked at.
#include "logging/LogEvent.h"
#include "network/FileUploadService.h"
#include "persistence/Keychain.h"
#include "persistence/Storage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "platform/notifications/InMemoryUserNotificationCenter.h"
#include "platform/socketio/SocketActor.h"
#include "sdk/ChatClient.h"
#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "session/CachingService.h"
#include "session/ChatModel.h"
#include "theme/ChatTheme.h"
#include "view/chat/AttachmentStore.h"
#include "view/chat/ChatRowsModel.h"

#include "support/DevServer.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace mivora;
using namespace mivora::test;

namespace {

// How long a step may take on a loaded machine.
constexpr std::chrono::seconds stepPatience(30);
// How long a reconnect may take: the client's retries back off.
constexpr std::chrono::seconds reconnectPatience(90);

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

// Whether a shown image under `item` has loaded.
bool showsLoadedImage(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    if (item->inherits("QQuickImage") && item->property("status").toInt() == 1 && item->width() > 0)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), showsLoadedImage);
}

// The shown item under `item` that draws `text`, or null.
QQuickItem *shownItemWithText(QQuickItem *item, const QString &text)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->property("text").toString() == text && item->width() > 0)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = shownItemWithText(child, text))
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
        socketObjectsAtStart = socketThreadObjects();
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
        // The switches a test flipped go back to the devserver's defaults.
        if (server().isRunning())
            server().control(
                {{"acceptance", true}, {"operatorDelay", 300}, {"typingTimeout", 6000}, {"operator", true}});
        // The window and its pages go; the saves they asked for go out before the
        // folder goes, and the next test's views resolve a chat client of their own.
        engine.reset();
        const std::weak_ptr<ChatClient> client = sdk->chatClient();
        sdk.reset();
        MivoraChatProvider::setDefaultValue(nullptr);
        keys::cache().reset(FactoryResetOptions::registration);
        EXPECT_TRUE(waitUntil([&] { return cache.use_count() == 1 && client.expired(); }, stepPatience));
        // The connections closed last (a socket closes after its manager is
        // gone) are gone too: the next test starts with none of them.
        EXPECT_TRUE(waitUntil([&] { return socketThreadObjects() == socketObjectsAtStart; }, stepPatience))
            << socketThreadObjects() << " objects on the socket thread, " << socketObjectsAtStart << " at the start";
    }

    // The objects living on the socket thread (its managers and their sockets).
    static qsizetype socketThreadObjects()
    {
        qsizetype count = 0;
        QObject *context = SocketActor::shared().context();
        QMetaObject::invokeMethod(
            context, [&] { count = context->findChildren<QObject *>().size(); }, Qt::BlockingQueuedConnection);
        return count;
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

    // Clicks the composer's send button once it is in its place: it comes in
    // from the trailing edge growing from nothing, and takes no click before.
    void clickSendButton()
    {
        QQuickItem *button = waitForItem(QStringLiteral("sendButton"));
        ASSERT_NE(button, nullptr) << "the send button is not shown";
        ASSERT_TRUE(waitUntil(
            [&] { return button->scale() == 1 && button->property("slide").toReal() == 0; }, stepPatience))
            << "the send button in its place";
        click(QStringLiteral("sendButton"));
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
        QQuickItem *page = chatPage();
        QObject *screen = page ? page->property("screen").value<QObject *>() : nullptr;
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

    // The shown chat screen (the list's page).
    QQuickItem *chatPage()
    {
        // The chat view holding the list (it may sit inside a wrapper item).
        QQuickItem *list = waitForItem(QStringLiteral("messageList"));
        for (QQuickItem *item = list ? list->parentItem() : nullptr; item; item = item->parentItem()) {
            if (item->property("screen").value<QObject *>())
                return item;
        }
        return nullptr;
    }

    // The list's item for `row` of the chat (oldest first), when it is made.
    QQuickItem *rowItem(int row)
    {
        QQuickItem *list = shownDemoItem(window->contentItem(), QStringLiteral("messageList"));
        ChatRowsModel *rows = list ? chatRows() : nullptr;
        QQuickItem *item = nullptr;
        if (rows && row >= 0)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                Q_ARG(int, rows->rowCount() - 1 - row));
        return item;
    }

    // Whether the row's item is made, has come in (no transition under way) and
    // lies wholly inside the list.
    bool rowInView(int row)
    {
        QQuickItem *list = shownDemoItem(window->contentItem(), QStringLiteral("messageList"));
        QQuickItem *item = rowItem(row);
        if (!list || !item || item->opacity() < 1 || item->scale() < 1)
            return false;
        const QRectF shown = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= list->height() + 1;
    }

    // The delivery mark the row shows ("sending", "sent", "read", "error"), with
    // the part of it that is drawn: spinner, tick or error button.
    QString shownMark(int row)
    {
        QQuickItem *item = rowItem(row);
        QQuickItem *flag = item ? shownDemoItem(item, QStringLiteral("readFlag")) : nullptr;
        if (!flag)
            return {};
        const QString status = flag->property("status").toString();
        const char *part = status == u"sending" ? "spinner"
            : status == u"error"                ? "errorButton"
                                                : "tickColour";
        return shownDemoItem(flag, QString::fromLatin1(part)) ? status : QString();
    }

    // Clicks the composer, types `text` and sends it with the send button; the
    // field is cleared.
    void send(const QString &text)
    {
        click(QStringLiteral("composerField"));
        QQuickItem *field = waitForItem(QStringLiteral("composerField"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }, stepPatience))
            << "the click gives the field the focus";
        type(text);
        ASSERT_TRUE(waitUntil([&] { return field->property("text").toString() == text; }, stepPatience))
            << qPrintable(field->property("text").toString());
        ASSERT_NO_FATAL_FAILURE(clickSendButton());
        ASSERT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }, stepPatience))
            << "the composer is cleared";
    }

    // Opens the first session and waits until the chat is connected (no skeleton).
    void openFirstSession()
    {
        click(QStringLiteral("sessionRow0"));
        ASSERT_TRUE(waitUntil([&] { return stackDepth() == 2; }, stepPatience));
        ASSERT_NE(chatRows(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !shownDemoItem(window->contentItem(), QStringLiteral("skeleton")); },
            stepPatience))
            << "still the skeleton";
    }

    // The typing indicator under the newest row, when it shows.
    QQuickItem *typingIndicator()
    {
        QQuickItem *typingRow = shownDemoItem(window->contentItem(), QStringLiteral("typingRow"));
        auto *indicator = typingRow ? typingRow->property("indicator").value<QQuickItem *>() : nullptr;
        return indicator && indicator->isVisible() && indicator->width() > 0 ? indicator : nullptr;
    }

    // The window, once no row of the shown chat is coming in or going, as
    // demo-chat-<name>.png in the build's screenshots folder.
    void capture(const QString &name)
    {
        const auto settled = [&] {
            QQuickItem *list = shownDemoItem(window->contentItem(), QStringLiteral("messageList"));
            auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
            if (!content)
                return true;
            const QList<QQuickItem *> rowItems = content->childItems();
            return std::all_of(rowItems.cbegin(), rowItems.cend(), [](const QQuickItem *item) {
                return !item->isVisible() || (item->opacity() >= 1 && item->scale() >= 1);
            });
        };
        EXPECT_TRUE(waitUntil(settled, stepPatience)) << qPrintable(name) << ": rows still moving";
        const QString folder = QStringLiteral(MIVORA_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        const QImage image = window->grabWindow();
        EXPECT_FALSE(image.isNull()) << qPrintable(name);
        EXPECT_TRUE(image.save(folder + QStringLiteral("/demo-chat-") + name + QStringLiteral(".png")))
            << qPrintable(name);
    }

    // The mids of the rows, oldest first.
    static QStringList midsOf(const ChatRowsModel &rows)
    {
        QStringList mids;
        for (int row = 0; row < rows.rowCount(); ++row)
            mids.append(rows.index(row).data(MessageStore::MidRole).toString());
        return mids;
    }
    // Every row as "type mid status text", for failure messages.
    static QString describe(const ChatRowsModel &rows)
    {
        QStringList lines;
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row);
            lines.append(index.data(MessageStore::TypeRole).toString() + u' '
                + index.data(MessageStore::MidRole).toString() + u' '
                + index.data(MessageStore::StatusRole).toString() + u' ' + textOf(rows, row));
        }
        return u'\n' + lines.join(u'\n');
    }
    static QString statusOf(const ChatRowsModel &rows, int row)
    {
        return rows.index(row).data(MessageStore::StatusRole).toString();
    }

    // Picks the one picture of the photo library in `folder` through the attach
    // menu (a screenshot of the picker when `screenshot` names one); the picker closes.
    void pickLibraryPicture(const QString &folder, const QString &screenshot = {})
    {
        QQuickItem *page = chatPage();
        ASSERT_NE(page, nullptr);
        page->setProperty("libraryRoots", QStringList {folder});
        click(QStringLiteral("attachButton"));
        click(QStringLiteral("photoLibraryAction"));
        QQuickItem *grid = waitForItem(QStringLiteral("photoGrid"));
        ASSERT_NE(grid, nullptr) << "the photo picker opens";
        QQuickItem *cell = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, 0));
                if (!cell || cell->width() <= 0 || grid->property("count").toInt() != 1)
                    return false;
                return showsLoadedImage(cell); // the thumbnail
            },
            stepPatience))
            << "the picker lists the library's picture";
        if (!screenshot.isEmpty())
            capture(screenshot);
        // One picture at most: a tap picks it and closes the picker.
        const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        ASSERT_TRUE(
            waitUntil([&] { return !shownDemoItem(window->contentItem(), QStringLiteral("photoGrid")); }, stepPatience))
            << "the picker closes";
    }

    // Picks the file at `path` through the attach menu's file dialog: its row, then Open.
    void pickFile(const QString &path)
    {
        const QFileInfo file(path);
        click(QStringLiteral("attachButton"));
        QQuickItem *importerSlot = waitForItem(QStringLiteral("importerSlot"));
        ASSERT_NE(importerSlot, nullptr);
        auto *importer = importerSlot->property("item").value<QObject *>();
        ASSERT_NE(importer, nullptr);
        auto *dialog = importer->property("fileDialog").value<QObject *>();
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(file.absolutePath()));
        click(QStringLiteral("fileAction"));
        QQuickItem *row = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                QQuickItem *list = shownDemoItem(window->contentItem(), QStringLiteral("fileDialogListView"));
                for (int i = 0; list && !row && i < list->property("count").toInt(); ++i) {
                    QQuickItem *item = nullptr;
                    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                    if (item && item->property("fileName").toString() == file.fileName())
                        row = item;
                }
                return row && row->width() > 0 && !list->property("moving").toBool();
            },
            stepPatience))
            << "the dialog lists " << qPrintable(file.fileName());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
            row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QQuickItem *open = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                open = shownItemWithText(window->contentItem(), QStringLiteral("Open"));
                return open && open->isEnabled();
            },
            stepPatience));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
            open->mapToScene(QPointF(open->width() / 2, open->height() / 2)).toPoint());
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }, stepPatience))
            << "the dialog closes";
    }

    // The row (image, file) drawn for the first attachment of the chat's `row`, when made.
    QQuickItem *attachmentRow(int row)
    {
        QQuickItem *item = rowItem(row);
        QQuickItem *entry = item ? shownDemoItem(item, QStringLiteral("attachmentEntry")) : nullptr;
        return entry ? entry->property("row").value<QQuickItem *>() : nullptr;
    }

    // One notch of the mouse wheel over the list: up shows older rows.
    void wheel(bool up)
    {
        QQuickItem *list = shownDemoItem(window->contentItem(), QStringLiteral("messageList"));
        ASSERT_NE(list, nullptr);
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        // As a device sends it: spontaneous, after the last mouse event.
        event.setTimestamp(++QTest::lastMouseTimestamp);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QGuiApplication::sendEvent(window, &event);
    }

    // The server's GETs whose path ends with `url`'s file name.
    static qsizetype getsOf(const QUrl &url)
    {
        qsizetype count = 0;
        for (const QJsonObject &entry : server().log("http")) {
            count += entry["method"].toString() == u"GET"
                && QUrl::fromPercentEncoding(entry["path"].toString().toUtf8()).endsWith(u'/' + url.fileName());
        }
        return count;
    }

    // Wheels the list (up: towards older rows) until `done` holds with the list
    // at rest: each notch's flick runs to its end before `done` is asked; at
    // most 200 notches.
    bool wheelUntil(bool up, const std::function<bool()> &done)
    {
        QQuickItem *list = shownDemoItem(window->contentItem(), QStringLiteral("messageList"));
        if (!list)
            return false;
        const auto atRest = [&] { return !list->property("moving").toBool(); };
        if (!waitUntil(atRest, stepPatience))
            return false;
        for (int notch = 0; notch < 200 && !done(); ++notch) {
            wheel(up);
            if (!waitUntil(atRest, stepPatience))
                return false;
        }
        return done();
    }

    // Quick look, once loaded.
    QObject *quickLook()
    {
        QQuickItem *slot = shownDemoItem(window->contentItem(), QStringLiteral("quickLookSlot"));
        return slot ? slot->property("item").value<QObject *>() : nullptr;
    }
    // The title quick look shows; empty while it is closed.
    QString quickLookTitle()
    {
        QObject *look = quickLook();
        auto *content = look && look->property("opened").toBool() ? look->property("contentItem").value<QQuickItem *>()
                                                                   : nullptr;
        QQuickItem *title = content ? shownDemoItem(content, QStringLiteral("title")) : nullptr;
        return title ? title->property("text").toString() : QString();
    }
    // Taps the attachment of the chat's `row`; quick look opens on it, titled `title`, and is closed with Done.
    void openInQuickLook(int row, const QString &title)
    {
        ASSERT_TRUE(wheelUntil(true, [&] { return rowInView(row) && attachmentRow(row); })) << qPrintable(title);
        QQuickItem *shown = attachmentRow(row);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
            shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)).toPoint());
        ASSERT_TRUE(waitUntil([&] { return quickLookTitle() == title; }, stepPatience))
            << "quick look opens on " << qPrintable(title) << ", not " << qPrintable(quickLookTitle());
        QObject *look = quickLook();
        QQuickItem *done = shownDemoItem(look->property("contentItem").value<QQuickItem *>(), QStringLiteral("doneButton"));
        ASSERT_NE(done, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
            done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
        ASSERT_TRUE(waitUntil([&] { return !look->property("visible").toBool(); }, stepPatience)) << "quick look closes";
    }

    // No chat is open yet.
    qsizetype socketObjectsAtStart = 0;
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
    // The bar holds the chat's own header, not the list's title beside it.
    const QQuickItem *barTitle = shownDemoItem(window->contentItem(), QStringLiteral("title"));
    EXPECT_TRUE(barTitle == nullptr || barTitle->property("text").toString().isEmpty())
        << qPrintable(barTitle->property("text").toString());
    capture(QStringLiteral("open"));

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
    ASSERT_NO_FATAL_FAILURE(clickSendButton());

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
    ASSERT_TRUE(waitUntil([&] { return rowInView(theirs); }, stepPatience));
    capture(QStringLiteral("answer"));

    // The attach menu opens on its button and closes on Cancel, sending nothing.
    const int rowsBeforeMenu = rows->rowCount();
    click(QStringLiteral("attachButton"));
    ASSERT_NE(waitForItem(QStringLiteral("cancelAction")), nullptr) << "the attach menu opens";
    EXPECT_NE(shownDemoItem(window->contentItem(), QStringLiteral("photoLibraryAction")), nullptr);
    capture(QStringLiteral("attach-menu"));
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

// A chat page closed by the back button takes everything it made with it: its
// controller, chat state, rows, socket client and the socket thread's objects of
// its connection, whether it was closed while connecting or once connected.
TEST_F(DemoChat, leavesNothingOfAClosedChatBehind)
{
    // Taken once the previous test's connections have closed (TearDown).
    const qsizetype socketObjectsBefore = socketObjectsAtStart;
    for (const bool connectedFirst : {false, true, false, true}) {
        SCOPED_TRACE(connectedFirst ? "closed once connected" : "closed while connecting");
        click(QStringLiteral("sessionRow0"));
        ASSERT_TRUE(waitUntil([&] { return stackDepth() == 2; }, stepPatience));
        QObject *screen = nullptr;
        QQuickItem *page = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                QObject *stack = window->property("entry").value<QObject *>()->property("stack").value<QObject *>();
                page = stack->property("currentItem").value<QQuickItem *>();
                auto *view = page ? page->property("item").value<QQuickItem *>() : nullptr;
                screen = view ? view->property("screen").value<QObject *>() : nullptr;
                return screen && screen->property("chatModel").value<QObject *>();
            },
            stepPatience));
        auto *model = screen->property("chatModel").value<ChatModel *>();
        const QList<QPointer<QObject>> made {page, page->property("item").value<QObject *>(), screen, model,
            model->socketClient(), screen->property("rows").value<QObject *>(),
            screen->property("newestFirst").value<QObject *>()};
        if (connectedFirst) {
            ASSERT_TRUE(waitUntil([&] { return screen->property("connected").toBool(); }, stepPatience));
        }

        click(QStringLiteral("backButton"));
        ASSERT_TRUE(waitUntil([&] { return stackDepth() == 1 && !stackBusy(); }, stepPatience));
        EXPECT_TRUE(waitUntil(
            [&] { return std::all_of(made.cbegin(), made.cend(), [](const auto &object) { return !object; }); },
            stepPatience))
            << "left alive: " << [&] {
                   QStringList alive;
                   for (const QPointer<QObject> &object : made) {
                       if (object)
                           alive << QString::fromLatin1(object->metaObject()->className());
                   }
                   return alive.join(u", ").toStdString();
               }();
        EXPECT_TRUE(waitUntil([&] { return socketThreadObjects() == socketObjectsBefore; }, stepPatience))
            << socketThreadObjects() << " objects on the socket thread, " << socketObjectsBefore << " before";
    }
}

TEST_F(DemoChat, showsASentTextSendingThenSentThenReadAndTheOperatorTyping)
{
    openFirstSession();
    ChatRowsModel *rows = chatRows();
    ASSERT_NE(rows, nullptr);
    // The server answers step by step; the operator types a while before answering.
    ASSERT_TRUE(server().control({{"acceptance", "held"}, {"operatorDelay", 2000}, {"typingTimeout", 6000}}));

    const QString text = QStringLiteral("Где мой заказ №4512?");
    send(text);
    int row = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            row = rowWithText(*rows, text, QStringLiteral("inbound"));
            return row >= 0 && rowInView(row) && shownMark(row) == u"sending";
        },
        stepPatience))
        << "a spinner while the server has not taken it";
    capture(QStringLiteral("sending"));

    ASSERT_TRUE(server().control({{"accept", true}}));
    ASSERT_TRUE(waitUntil(
        [&] {
            row = rowWithText(*rows, text, QStringLiteral("inbound"));
            return row >= 0 && shownMark(row) == u"sent";
        },
        stepPatience))
        << "a tick once the server has it: " << qPrintable(shownMark(row) + describe(*rows));
    capture(QStringLiteral("sent"));

    // Read: the double tick, then the operator types.
    ASSERT_TRUE(server().control({{"markRead", true}}));
    ASSERT_TRUE(waitUntil(
        [&] {
            row = rowWithText(*rows, text, QStringLiteral("inbound"));
            return row >= 0 && shownMark(row) == u"read";
        },
        stepPatience))
        << "a double tick once read: " << qPrintable(shownMark(row) + describe(*rows));
    QQuickItem *indicator = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (indicator = typingIndicator()) != nullptr; }, stepPatience))
        << "the typing indicator shows";
    // It names the chat's operator.
    const QString typist = indicator->property("text").toString();
    EXPECT_FALSE(typist.isEmpty());
    auto *label = indicator->property("label").value<QQuickItem *>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->property("text").toString().contains(typist)) << qPrintable(label->property("text").toString());
    capture(QStringLiteral("read-typing"));

    // The answer comes after the operator delay; the indicator goes when the
    // notice runs out.
    const QString answer = QStringLiteral("Echo: ") + text;
    ASSERT_TRUE(
        waitUntil([&] { return rowWithText(*rows, answer, QStringLiteral("outbound")) >= 0; }, stepPatience));
    // The one who typed answers.
    const int answerRow = rowWithText(*rows, answer, QStringLiteral("outbound"));
    EXPECT_EQ(rows->index(answerRow).data(MessageStore::OriginatorRole).toMap().value(QStringLiteral("name")).toString(),
        typist);
    ASSERT_TRUE(waitUntil([&] { return !typingIndicator(); }, stepPatience)) << "the typing indicator goes";
    ASSERT_TRUE(waitUntil([&] { return rowInView(rowWithText(*rows, answer, QStringLiteral("outbound"))); },
        stepPatience));
    row = rowWithText(*rows, text, QStringLiteral("inbound"));
    EXPECT_EQ(statusOf(*rows, row), QStringLiteral("read"));
    EXPECT_EQ(midsOf(*rows).count(rows->index(row).data(MessageStore::MidRole).toString()), 1);
    capture(QStringLiteral("answered"));
}

TEST_F(DemoChat, sendsAnImagePickedFromThePhotoLibraryThroughTheAttachMenu)
{
    // The photo library: a folder with one picture.
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    QImage picture(640, 480, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 480);
        sky.setColorAt(0, QColor(0x2e, 0x86, 0xc1));
        sky.setColorAt(1, QColor(0xf5, 0xb0, 0x41));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(0x1d, 0x83, 0x48));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(320, 620), 420, 260);
    }
    const QString picturePath = library.filePath(QStringLiteral("sunset.png"));
    ASSERT_TRUE(picture.save(picturePath));

    openFirstSession();
    ChatRowsModel *rows = chatRows();
    ASSERT_NE(rows, nullptr);
    const QStringList before = midsOf(*rows);
    const qsizetype uploadsBefore = server().log("http").size();

    ASSERT_NO_FATAL_FAILURE(pickLibraryPicture(library.path(), QStringLiteral("photo-picker")));

    // A new row of the user's with the picture, sent once uploaded.
    int row = -1;
    QVariantMap attachment;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (row = rows->rowCount() - 1; row >= 0; --row) {
                const QModelIndex index = rows->index(row);
                const QVariantList attachments = index.data(MessageStore::AttachmentsRole).toList();
                if (!before.contains(index.data(MessageStore::MidRole).toString()) && !attachments.isEmpty()) {
                    attachment = attachments.constFirst().toMap();
                    return true;
                }
            }
            return false;
        },
        stepPatience))
        << "the picture's row";
    EXPECT_EQ(rows->index(row).data(MessageStore::TypeRole).toString(), QStringLiteral("inbound"));
    EXPECT_EQ(attachment.value(QStringLiteral("type")).toString(), QStringLiteral("image"))
        << qPrintable(QJsonDocument::fromVariant(attachment).toJson());
    const QString mid = rows->index(row).data(MessageStore::MidRole).toString();
    ASSERT_TRUE(waitUntil(
        [&] {
            row = int(midsOf(*rows).indexOf(mid));
            const QString status = row < 0 ? QString() : statusOf(*rows, row);
            return status == u"sent" || status == u"read";
        },
        stepPatience))
        << "the picture is uploaded and sent";

    // The devserver got the file, then the message naming its copy of it.
    QList<QJsonObject> uploads;
    for (const QJsonObject &entry : server().log("http").mid(uploadsBefore)) {
        if (entry["path"].toString() == u"/upload" && entry["status"].toInt() == 200)
            uploads.append(entry);
    }
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].value(QStringLiteral("file")).toObject().value(QStringLiteral("size")).toInteger(),
        QFileInfo(picturePath).size());
    const QVariantList sent = rows->index(row).data(MessageStore::AttachmentsRole).toList();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].toMap().value(QStringLiteral("url")).toString().startsWith(server().restBase().toString()))
        << qPrintable(sent[0].toMap().value(QStringLiteral("url")).toString());
    EXPECT_EQ(midsOf(*rows).count(mid), 1);

    // The operator answers with the file's name; the picture's row shows it drawn.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int answer = row + 1; answer < rows->rowCount(); ++answer) {
                if (rows->index(answer).data(MessageStore::TypeRole).toString() == u"outbound")
                    return rowInView(answer);
            }
            return false;
        },
        stepPatience))
        << "the operator's answer";
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem *item = rowItem(row);
            QQuickItem *entry = item ? shownDemoItem(item, QStringLiteral("attachmentEntry")) : nullptr;
            auto *imageRow = entry ? entry->property("row").value<QQuickItem *>() : nullptr;
            return imageRow && imageRow->property("loaded").toBool() && rowInView(row);
        },
        stepPatience))
        << "the picture's row is in view, the picture drawn";
    capture(QStringLiteral("image-sent"));
}

// A large file picked, the chat left at once: the pick still goes out into
// its chat (the upload is held until the page is gone), then the chat is
// released, and no copy stays in the picks folder.
TEST_F(DemoChat, aFilePickedJustBeforeLeavingTheChatIsStillSent)
{
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    const QString name
        = QStringLiteral("отчёт-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".pdf";
    const QString filePath = picked.filePath(name);
    const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(12 * 1024 * 1024, 'x');
    {
        QFile out(filePath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    // Answered only well after the page has gone.
    ASSERT_TRUE(server().control({{"httpDelay", QJsonObject {{"/upload", 8000}}}}));
    openFirstSession();
    QPointer<QObject> screen = chatPage()->property("screen").value<QObject *>();
    QPointer<QObject> model = screen->property("chatModel").value<QObject *>();
    ASSERT_TRUE(model);
    const qsizetype logged = server().log().size();

    ASSERT_NO_FATAL_FAILURE(pickFile(filePath));
    click(QStringLiteral("backButton"));
    ASSERT_TRUE(waitUntil([&] { return stackDepth() == 1 && !stackBusy() && !screen; }, stepPatience));
    const auto entries = [&](const QString &kind) {
        QList<QJsonObject> found;
        for (const QJsonObject &entry : server().log().mid(logged)) {
            if (entry["kind"].toString() == kind)
                found.append(entry);
        }
        return found;
    };
    const auto uploaded = [&] {
        for (const QJsonObject &entry : entries(QStringLiteral("http"))) {
            if (entry["path"].toString() == u"/upload")
                return true;
        }
        return false;
    };
    ASSERT_FALSE(uploaded()) << "the page went before the upload was answered";

    QJsonObject sent;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QJsonObject &entry : entries(QStringLiteral("socket"))) {
                const QJsonObject msg = entry["args"].toArray().at(0)["msg"].toObject();
                if (entry["event"].toString() == u"message"
                    && msg["attachment"].toArray().at(0)["filename"].toString() == name)
                    sent = msg;
            }
            return !sent.isEmpty();
        },
        stepPatience))
        << "the message reaches the server";
    EXPECT_TRUE(uploaded());
    const QJsonObject attachment = sent["attachment"].toArray().at(0).toObject();
    EXPECT_TRUE(attachment["url"].toString().startsWith(server().restBase().toString()))
        << qPrintable(attachment["url"].toString());
    EXPECT_EQ(attachment["filesize"].toString(), QString::number(bytes.size()));

    // Sent: the chat goes, and so does the stored copy.
    EXPECT_TRUE(waitUntil([&] { return !model; }, stepPatience)) << "the chat is released once sent";
    const auto storedCopies = [&] {
        QStringList found;
        QDirIterator it(AttachmentStore::defaultRoot(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(name))
                found.append(path);
        }
        return found;
    };
    EXPECT_TRUE(waitUntil([&] { return storedCopies().isEmpty(); }, stepPatience))
        << qPrintable(storedCopies().join(u' '));
    ASSERT_TRUE(server().control({{"httpDelay", QJsonObject()}}));
}

// The user's own picture and file, sent through the attach menu, scrolled out of
// view and back and opened in quick look: the server is never asked for either
// (the picked files are their copies). The same picture sent from another device
// of the user is fetched.
TEST_F(DemoChat, neverFetchesBackWhatTheUserSentButFetchesAnotherDevicesCopy)
{
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    const QString library = picked.filePath(QStringLiteral("library"));
    ASSERT_TRUE(QDir().mkpath(library));
    QImage picture(480, 360, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x86, 0xc1));
    ASSERT_TRUE(picture.save(library + QStringLiteral("/harbour.png")));
    const QString filePath = picked.filePath(QStringLiteral("Договор поставки.pdf"));
    {
        QFile out(filePath);
        const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(24 * 1024, 'x');
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }

    // The operator's typing notice is short: the list settles sooner.
    ASSERT_TRUE(server().control({{"typingTimeout", 1500}}));
    openFirstSession();
    ChatRowsModel *rows = chatRows();
    ASSERT_NE(rows, nullptr);
    const QStringList before = midsOf(*rows);
    ASSERT_NO_FATAL_FAILURE(pickLibraryPicture(library));
    ASSERT_NO_FATAL_FAILURE(pickFile(filePath));

    // Both sent with the server's copies: kind → the server's URL and the row's mid.
    const QMap<QString, QString> names {{"image", "harbour.jpg"}, {"file", "Договор поставки.pdf"}};
    QMap<QString, QUrl> uploaded;
    QMap<QString, QString> mids;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int row = 0; row < rows->rowCount(); ++row) {
                const QModelIndex index = rows->index(row);
                const QVariantList attachments = index.data(MessageStore::AttachmentsRole).toList();
                const QString mid = index.data(MessageStore::MidRole).toString();
                const QString status = statusOf(*rows, row);
                if (before.contains(mid) || attachments.isEmpty() || (status != u"sent" && status != u"read"))
                    continue;
                const QVariantMap attachment = attachments.constFirst().toMap();
                const QString kind = attachment.value(QStringLiteral("type")).toString();
                const QUrl url(attachment.value(QStringLiteral("url")).toString());
                if (url.scheme() == u"https" && attachment.value(QStringLiteral("filename")) == names.value(kind)) {
                    uploaded.insert(kind, url);
                    mids.insert(kind, mid);
                }
            }
            return uploaded.size() == 2;
        },
        stepPatience))
        << qPrintable(describe(*rows));
    const auto rowOf = [&](const QString &kind) { return int(midsOf(*rows).indexOf(mids.value(kind))); };
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem *shown = attachmentRow(rowOf(QStringLiteral("image")));
            return shown && shown->property("loaded").toBool();
        },
        stepPatience))
        << "the sent picture is drawn";
    // Opened while still on screen since the send, once the operator's answers
    // (their names) are in.
    ASSERT_TRUE(waitUntil(
        [&] {
            const int last = rows->rowCount() - 1;
            return rowWithText(*rows, names.value("image"), QStringLiteral("outbound")) >= 0
                && rowWithText(*rows, names.value("file"), QStringLiteral("outbound")) >= 0 && rowInView(last)
                && !typingIndicator();
        },
        stepPatience))
        << qPrintable(describe(*rows));
    ASSERT_NO_FATAL_FAILURE(openInQuickLook(rowOf("image"), names.value("image")));
    ASSERT_NO_FATAL_FAILURE(openInQuickLook(rowOf("file"), names.value("file")));

    // The same picture from another device of the user: uploaded there, then
    // delivered here after enough of the operator's texts to push both rows away.
    QFile pictureFile(library + QStringLiteral("/harbour.png"));
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const auto elsewhere = awaitTask(FileUploadService::upload(
        FileUploadInput {pictureFile.readAll(), QStringLiteral("harbour.png"), QStringLiteral("image/png")}));
    ASSERT_TRUE(elsewhere.value) << qPrintable(describeError(elsewhere.error));
    const QUrl otherCopy(elsewhere.value->fileUrl);
    // The first row's conversation: the fixture's newest session.
    const QString session = QStringLiteral("session-2");
    QJsonArray messages;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto envelope = [&](const QString &mid, const QString &type, const QJsonObject &msg) {
        return QJsonObject {{"_id", mid}, {"msg", msg}, {"type", type}, {"status", "sent"}, {"sessionId", session},
            {"time", now.addMSecs(messages.size()).toString(Qt::ISODateWithMs)}};
    };
    for (int i = 0; i < 24; ++i) {
        const QString mid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        messages.append(envelope(mid, "outbound",
            {{"mid", mid}, {"text", QStringLiteral("Текст оператора %1").arg(i)}, {"type", "outbound"}}));
    }
    const QString otherMid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    messages.append(envelope(otherMid, "inbound",
        {{"mid", otherMid}, {"text", ""}, {"type", "inbound"},
            {"attachment",
                QJsonArray {QJsonObject {{"type", "image"}, {"url", otherCopy.toString()},
                    {"filename", "harbour.jpg"}, {"mid", otherMid}}}}}));
    ASSERT_TRUE(server().control(
        {{"deliver", QJsonObject {{"sessionId", session}, {"threadId", "thread-delivery"}, {"messages", messages}}}}));

    // The list follows to the other device's picture, fetched; ours are let go.
    ASSERT_TRUE(waitUntil(
        [&] {
            const int row = int(midsOf(*rows).indexOf(otherMid));
            QQuickItem *shown = row < 0 ? nullptr : attachmentRow(row);
            return shown && shown->property("loaded").toBool() && rowInView(row);
        },
        stepPatience))
        << "the other device's picture is drawn" << qPrintable(describe(*rows));
    EXPECT_GE(getsOf(otherCopy), 1);
    EXPECT_TRUE(waitUntil([&] { return !rowItem(rowOf("image")) && !rowItem(rowOf("file")); }, stepPatience))
        << "the sent rows are let go";

    // Wheeled back to them: made again, their pictures drawn again, and opened again.
    ASSERT_TRUE(wheelUntil(true, [&] {
        return rowInView(rowOf("image")) && rowInView(rowOf("file")) && attachmentRow(rowOf("image"));
    })) << "the sent rows are back";
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem *shown = attachmentRow(rowOf("image"));
            return shown && shown->property("loaded").toBool();
        },
        stepPatience))
        << "the sent picture is drawn again";
    capture(QStringLiteral("own-attachments-back"));
    ASSERT_NO_FATAL_FAILURE(openInQuickLook(rowOf("image"), names.value("image")));
    ASSERT_NO_FATAL_FAILURE(openInQuickLook(rowOf("file"), names.value("file")));

    EXPECT_EQ(getsOf(uploaded.value("image")), 0) << qPrintable(uploaded.value("image").toString());
    EXPECT_EQ(getsOf(uploaded.value("file")), 0) << qPrintable(uploaded.value("file").toString());
}

// The user's own pictures, sent from the photo library while reading two
// screens up, with the operator silent (nothing comes after the user's row):
// the list goes to its end and stays there while the row changes after it
// got there (the upload's answer replaces the picked copy by the server's,
// whose picture is drawn again; the status turns sent; the "Read" row comes
// below it), so the whole picture, its time line and the "Read" row end in
// view above the composer, with no jump button.
TEST_F(DemoChat, aPictureSentWhileReadingAboveEndsWholeAboveTheComposer)
{
    // A history of several screens, then the operator is silent.
    const QString session = QStringLiteral("session-2");
    QJsonArray history;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < 60; ++i) {
        const QString mid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString type = i % 2 ? QStringLiteral("inbound") : QStringLiteral("outbound");
        history.append(QJsonObject {{"_id", mid},
            {"msg", QJsonObject {{"mid", mid}, {"type", type},
                        {"text", QStringLiteral("Строка истории %1, в ней хватает слов на две строки пузыря").arg(i)}}},
            {"type", type}, {"status", "read"}, {"sessionId", session},
            {"time", start.addSecs(i).toString(Qt::ISODateWithMs)}});
    }
    ASSERT_TRUE(server().control(
        {{"deliver", QJsonObject {{"sessionId", session}, {"messages", history}}}, {"operator", false}}));
    openFirstSession();
    ChatRowsModel *rows = chatRows();
    ASSERT_NE(rows, nullptr);
    QQuickItem *page = chatPage();
    ASSERT_NE(page, nullptr);
    auto *list = page->property("list").value<QQuickItem *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return rows->rowCount() > 60; }, stepPatience)) << qPrintable(describe(*rows));

    // Pictures of the sizes a camera and a page give, each larger than the
    // frame it is drawn in.
    const QList<QSize> sizes {{4000, 3000}, {1200, 900}, {800, 600}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QTemporaryDir library;
        ASSERT_TRUE(library.isValid());
        QImage picture(size, QImage::Format_RGB32);
        {
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, size.width(), size.height());
            sky.setColorAt(0, QColor(0x2e, 0x86, 0xc1));
            sky.setColorAt(1, QColor(0xf5, 0xb0, 0x41));
            painter.fillRect(picture.rect(), sky);
        }
        ASSERT_TRUE(picture.save(library.filePath(QStringLiteral("photo.jpg")), "JPEG", 90));

        // Up to the oldest row, by the wheel, several screens from the end: from
        // there the list jumps to its end with the rows between unmade, and its
        // extent is reckoned anew as the rows at the end change height (read
        // only a few screens up, the list corrected itself less).
        ASSERT_TRUE(wheelUntil(true, [&] {
            return rowInView(0) && list->property("atYBeginning").toBool() && !list->property("moving").toBool();
        })) << "read up to the oldest row";
        ASSERT_GT(page->property("distanceToEnd").toReal(), 4 * list->height()) << "several screens from the end";
        const QStringList before = midsOf(*rows);
        ASSERT_NO_FATAL_FAILURE(pickLibraryPicture(library.path()));

        // Sent, the server's copy drawn, the "Read" row below it, the list at rest.
        QString mid;
        int row = -1;
        const auto done = [&] {
            for (row = rows->rowCount() - 1; row >= 0 && mid.isEmpty(); --row) {
                const QString at = rows->index(row).data(MessageStore::MidRole).toString();
                if (!before.contains(at) && !rows->index(row).data(MessageStore::AttachmentsRole).toList().isEmpty())
                    mid = at;
            }
            row = int(midsOf(*rows).indexOf(mid));
            if (row < 0 || statusOf(*rows, row) != u"sent" || row + 1 >= rows->rowCount())
                return false;
            const QVariantList attachments = rows->index(row).data(MessageStore::AttachmentsRole).toList();
            QQuickItem *shown = attachmentRow(row);
            return QUrl(attachments.constFirst().toMap().value(QStringLiteral("url")).toString()).scheme() == u"https"
                && shown && shown->property("loaded").toBool() && shown->height() > 200
                && !page->property("scrolling").toBool() && !list->property("moving").toBool();
        };
        ASSERT_TRUE(waitUntil(done, stepPatience)) << qPrintable(describe(*rows));

        // Whole above the composer: the picture's row and the "Read" row under it.
        const auto whole = [&] {
            return rowInView(row) && rowInView(rows->rowCount() - 1)
                && !shownDemoItem(window->contentItem(), QStringLiteral("jumpButton"));
        };
        EXPECT_TRUE(waitUntil(whole, stepPatience))
            << "the list stopped " << page->property("distanceToEnd").toReal() << " px short of its end";
    }
    capture(QStringLiteral("pictures-sent-from-above"));
}

TEST_F(DemoChat, keepsItsPlaceWhileTheServerIsDownAndCatchesUpWhenItIsBack)
{
    // The operator's typing notice is short: the list is still before the outage.
    ASSERT_TRUE(server().control({{"typingTimeout", 1500}}));
    openFirstSession();
    ChatRowsModel *rows = chatRows();
    ASSERT_NE(rows, nullptr);
    const QPointer<QQuickItem> page = chatPage();
    ASSERT_NE(page, nullptr);
    const QString before = QStringLiteral("Перед обрывом");
    send(before);
    const QString beforeAnswer = QStringLiteral("Echo: ") + before;
    ASSERT_TRUE(waitUntil(
        [&] {
            const int answer = rowWithText(*rows, beforeAnswer, QStringLiteral("outbound"));
            return answer >= 0 && rowInView(answer) && !typingIndicator();
        },
        stepPatience));
    const QStringList shownBefore = midsOf(*rows);
    const int newestBefore = rows->rowCount() - 1;

    // Down: the skeleton over the list; a text sent meanwhile turns error.
    const quint16 port = server().port();
    server().stop();
    ASSERT_TRUE(waitUntil([&] { return shownDemoItem(window->contentItem(), QStringLiteral("skeleton")); },
        stepPatience))
        << "the skeleton shows while the server is gone";
    capture(QStringLiteral("server-down"));
    const QString lost = QStringLiteral("Пока нет связи");
    send(lost);
    int lostRow = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            lostRow = rowWithText(*rows, lost, QStringLiteral("inbound"));
            return lostRow >= 0 && statusOf(*rows, lostRow) == u"error";
        },
        stepPatience))
        << "the text sent while down turns error";
    const QString lostMid = rows->index(lostRow).data(MessageStore::MidRole).toString();

    // Back on the same port: the same page, the list at its end, the lost text an
    // error; the chat asks for the history it missed.
    const auto historyRequests = [&] {
        qsizetype count = 0;
        for (const QJsonObject &entry : server().log("socket"))
            count += entry["event"].toString() == u"loadHistory";
        return count;
    };
    const qsizetype requestsBefore = historyRequests();
    ASSERT_TRUE(server().start(port)) << qPrintable(server().error());
    ASSERT_TRUE(waitUntil([&] { return !shownDemoItem(window->contentItem(), QStringLiteral("skeleton")); },
        reconnectPatience))
        << "the list again once reconnected";
    ASSERT_TRUE(waitUntil([&] { return historyRequests() > requestsBefore; }, stepPatience));
    EXPECT_EQ(page.data(), chatPage()) << "the same chat screen";
    EXPECT_EQ(stackDepth(), 2);
    ASSERT_TRUE(waitUntil([&] { return rowInView(int(midsOf(*rows).indexOf(lostMid))); }, stepPatience))
        << "the newest row in view";
    lostRow = int(midsOf(*rows).indexOf(lostMid));
    EXPECT_EQ(lostRow, newestBefore + 1);
    EXPECT_EQ(shownMark(lostRow), QStringLiteral("error"));
    capture(QStringLiteral("server-back"));

    // A new text is answered, after the missed history (the server answers in
    // order): every row once, the earlier ones as they were; nothing of the lost
    // text reached the operator.
    const QString again = QStringLiteral("Снова на связи");
    send(again);
    const QString answer = QStringLiteral("Echo: ") + again;
    ASSERT_TRUE(waitUntil(
        [&] {
            const int row = rowWithText(*rows, answer, QStringLiteral("outbound"));
            return row >= 0 && rowInView(row);
        },
        stepPatience))
        << "the new text is answered";
    const QStringList after = midsOf(*rows);
    EXPECT_EQ(QSet<QString>(after.begin(), after.end()).size(), after.size()) << qPrintable(describe(*rows));
    EXPECT_EQ(after.mid(0, shownBefore.size()), shownBefore) << qPrintable(describe(*rows));
    // Then the lost text, the new one and its answer (and the server's read notice).
    QStringList messages;
    for (int row = int(shownBefore.size()); row < rows->rowCount(); ++row) {
        if (rows->index(row).data(MessageStore::TypeRole).toString() != u"general")
            messages.append(statusOf(*rows, row) + u' ' + textOf(*rows, row));
    }
    EXPECT_EQ(messages,
        (QStringList {QStringLiteral("error ") + lost, QStringLiteral("sent ") + again,
            QStringLiteral("sent ") + answer}))
        << qPrintable(describe(*rows));
    capture(QStringLiteral("server-back-answered"));
}

// Product pictures in a chat opened three times: the shown one is fetched once
// (kept for the later openings), the missing one (404) once in all while its
// failure is remembered, though each later opening makes its rows twice (the
// cached history, then the server's); leaving the chat fetches nothing.
TEST_F(DemoChat, productPicturesAreFetchedOnceAndNothingAtBack)
{
    QImage chair(400, 300, QImage::Format_RGB32);
    chair.fill(QColor(0xc0, 0x39, 0x2b));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && chair.save(&buffer, "PNG"));
    const auto uploaded = awaitTask(
        FileUploadService::upload(FileUploadInput {png, QStringLiteral("chair.png"), QStringLiteral("image/png")}));
    ASSERT_TRUE(uploaded.value) << qPrintable(describeError(uploaded.error));
    const QUrl shown(uploaded.value->fileUrl);
    const QUrl missing = server().restBase().resolved(QUrl(QStringLiteral("pictures/missing-stool.jpg")));

    const QString session = QStringLiteral("session-2");
    const QString mid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto product = [](const QString &name, const QUrl &picture) {
        return QJsonObject {{"type", "product"}, {"urlProduct", "https://shop.example/" + name},
            {"name", name}, {"price", "12 990 ₽"}, {"urlImage", picture.toString()}};
    };
    const QJsonObject message {{"_id", mid},
        {"msg", QJsonObject {{"mid", mid}, {"text", "Товары"}, {"type", "outbound"},
                    {"attachment", QJsonArray {product("chair", shown), product("stool", missing)}}}},
        {"type", "outbound"}, {"status", "read"}, {"sessionId", session},
        {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    ASSERT_TRUE(server().control(
        {{"deliver", QJsonObject {{"sessionId", session}, {"messages", QJsonArray {message}}}}, {"operator", false}}));

    // The chat's two product pictures are shown, each loaded or failed.
    const auto picturesEnded = [&] {
        QList<QQuickItem *> found;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == u"picture")
                found.append(item);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(window->contentItem());
        return found.size() == 2
            && std::all_of(found.cbegin(), found.cend(), [](QQuickItem *picture) {
                   return picture->property("loaded").toBool() || picture->property("failed").toBool();
               });
    };
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_NO_FATAL_FAILURE(openFirstSession());
        ASSERT_TRUE(waitUntil(picturesEnded, stepPatience)) << "the product pictures ended";
        const QPointer<QObject> page = window->property("entry").value<QObject *>()->property("stack")
                                           .value<QObject *>()->property("currentItem").value<QObject *>();
        click(QStringLiteral("backButton"));
        ASSERT_TRUE(waitUntil([&] { return stackDepth() == 1 && !stackBusy() && !page; }, stepPatience));
        EXPECT_NE(waitForItem(QStringLiteral("sessionRow0")), nullptr);
        // What this opening and its Back asked (a GET at Back shows in the next one's).
        EXPECT_EQ(getsOf(shown), opening == 1 ? 1 : 0) << "the shown picture";
        EXPECT_EQ(getsOf(missing), opening == 1 ? 1 : 0) << "the missing picture";
        server().restartLog();
    }
}
