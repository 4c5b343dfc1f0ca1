/*
 * Tests ChatScreenController against a real chat model and message store: feedback and scrolling
 * after the message count changes, the life of the chat state, the draft id, and the quick look
 * path kept in scene storage. The fixture supplies feedbacks that count their plays, an in-memory
 * keychain and settings in a temporary directory. Store changes reach the screen's signals through
 * the event loop, so those tests wait before they count. The quick look tests open further
 * storages over the same settings file, which is how a write made elsewhere reaches the screen.
 */
#include "media/Feedbacks.h"
#include "persistence/SceneStorage.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "support/Wait.h"
#include "view/chat/ChatScreenController.h"
#include "view/chat/MivoraContentController.h"
#include "view/chat/bubble/AttachmentDownloader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Counts its plays.
struct CountingFeedback : Feedback
{
    // Held by pointer because perform is const and the feedback is copied into AnyFeedback; all
    // copies add to the same count, which the test reads.
    std::shared_ptr<int> plays = std::make_shared<int>(0);
    QCoro::Task<> perform(CancellationToken) const override
    {
        ++*plays;
        co_return;
    }
};

struct ScreenFixture : ::testing::Test
{
    // Declared before the storage, so the settings are closed before the directory is deleted.
    QTemporaryDir dir;
    // Tests that write from elsewhere must open the same file under the same scene name, "t", to
    // reach this storage's values.
    std::shared_ptr<SceneStorage> storage = std::make_shared<SceneStorage>(
        "t", std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
    CountingFeedback newMessage;
    CountingFeedback onSend;

    void SetUp() override
    {
        KeychainBackend::setShared(std::make_shared<InMemoryKeychainBackend>());
        // The factory wraps copies of the fixture's two counters, and keeps a pointer to the
        // fixture for as long as it is registered.
        keys::feedbacks().register_(
            [this] { return std::make_shared<Feedbacks>(AnyFeedback(newMessage), AnyFeedback(onSend)); });
    }
    // Drops the factory before the fixture is destroyed; left in place, it would call into a dead
    // object in a later test.
    void TearDown() override { keys::feedbacks().reset(FactoryResetOptions::all); }

    // A controller with an empty chat state of its own, connected or not.
    std::unique_ptr<ChatScreenController> screen(bool connected = true)
    {
        auto controller = std::make_unique<ChatScreenController>(storage);
        ChatModel::Parameters parameters;
        parameters.threadId = QStringLiteral("thread");
        controller->setChatModel(std::make_unique<ChatModel>(parameters));
        // The ChatModel's own chatModel() is its message store. It is reset to an empty list so
        // that each test starts from zero messages.
        controller->chatModel()->chatModel()->reset({});
        controller->setConnectionStandIn(connected);
        return controller;
    }

    static std::shared_ptr<ChatMessage> message(int n, MsgBound type)
    {
        ChatMessage::Parameters p;
        p.mid = QStringLiteral("m%1").arg(n);
        p.text = QStringLiteral("text");
        p.type = type;
        // Each number adds a second, so messages made in rising order are also in date order and
        // the highest number is the last in the list.
        p.date = QDateTime(QDate(2026, 3, 3), QTime(12, 0)).addSecs(n);
        return std::make_shared<ChatMessage>(p);
    }
};

} // namespace

TEST_F(ScreenFixture, aBatchOfMessagesGivesOneFeedbackAndOneScroll)
{
    auto controller = screen();
    QSignalSpy scrolls(controller.get(), &ChatScreenController::scrollRequested);
    QSignalSpy settled(controller.get(), &ChatScreenController::countSettled);
    MessageStore &store = *controller->chatModel()->chatModel();
    // All 300 insertions run without returning to the event loop, so the controller can treat them
    // as one change. The last one is outbound, unlike the rest, so the kind of feedback shows
    // which message was chosen.
    for (int i = 0; i < 299; ++i)
        store.insert(message(i, MsgBound::inbound));
    store.insert(message(299, MsgBound::outbound));
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1 && *newMessage.plays == 1; }));
    // One more turn of the event loop gives a second signal or play the chance to arrive before
    // the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(settled.at(0).at(0).toInt(), 300);
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_FALSE(scrolls.at(0).at(0).toBool()) << "follows only at the bottom";
    EXPECT_EQ(*newMessage.plays, 1) << "the last message's feedback";
    EXPECT_EQ(*onSend.plays, 0);

    // A replacement in place: no feedback, no scroll.
    auto again = message(299, MsgBound::outbound);
    again->text = QStringLiteral("edited");
    // The mid is already in the store, so the message count stays at 300 and there is no change to
    // settle.
    controller->chatModel()->merge(again);
    QCoreApplication::processEvents();
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(scrolls.count(), 1);

    // A removal: the new last message's feedback (the user's own: send).
    store.remove(QStringLiteral("m299"));
    // The last message is now m298, an inbound one, so the other feedback plays. The total for the
    // first kind stays at 1.
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 2 && *onSend.plays == 1; }));
    EXPECT_EQ(*newMessage.plays, 1);
}

TEST_F(ScreenFixture, noFeedbackWhileDisconnectedAndOnceWhenTheListFirstShows)
{
    auto controller = screen(false);
    MessageStore &store = *controller->chatModel()->chatModel();
    store.insert(message(1, MsgBound::outbound));
    // Connected after the insertion and still in time, because the count settles later, from the
    // event loop.
    QSignalSpy settled(controller.get(), &ChatScreenController::countSettled);
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_EQ(*newMessage.plays, 0);
    // Three switches in a row, with no event loop turn between them, must lead to a single play.
    controller->setConnectionStandIn(true);
    controller->setConnectionStandIn(false);
    controller->setConnectionStandIn(true);
    ASSERT_TRUE(test::waitUntil([&] { return *newMessage.plays >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(*newMessage.plays, 1);
}

TEST_F(ScreenFixture, theChatStateIsMadeOncePerPageAndGoesWithIt)
{
    QTemporaryDir entryDir;
    MivoraContentController content(std::make_shared<SceneStorage>(
        "e", std::make_shared<QSettings>(entryDir.filePath("e.ini"), QSettings::IniFormat)));
    Session session;
    session.threadId = QStringLiteral("t-1");
    session.theme.threadId = QStringLiteral("t-1");
    auto controller = std::make_unique<ChatScreenController>(storage);
    controller->setContentController(&content);
    controller->setValue(QVariant::fromValue(session));
    // A QPointer turns null when its object is deleted, which lets the end of the test see that
    // the controller took the chat state with it.
    QPointer<ChatModel> model = controller->chatModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->channel().threadId, QStringLiteral("t-1"));
    Session other = session;
    other.threadId = QStringLiteral("t-2");
    // A session with another thread does not replace the chat state: the same ChatModel stays, and
    // the rows still read its store.
    controller->setValue(QVariant::fromValue(other));
    EXPECT_EQ(controller->chatModel(), model.data());
    EXPECT_EQ(controller->rows()->source(), model->chatModel());
    controller.reset();
    EXPECT_TRUE(model.isNull());
}

TEST_F(ScreenFixture, draftIdIsUpperCaseAndRenewed)
{
    auto controller = screen();
    QSignalSpy changed(controller.get(), &ChatScreenController::draftChanged);
    const QString first = controller->draftId();
    // Equal to its own upper-case form only if it holds no lower-case letter.
    EXPECT_EQ(first, first.toUpper());
    EXPECT_EQ(first.size(), 36);
    controller->resetDraft();
    EXPECT_NE(controller->draftId(), first);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ScreenFixture, quickLookPathInSceneStorage)
{
    auto controller = screen();
    QFile file(dir.filePath("shown.pdf"));
    // Opening for writing creates the file. It has to exist on disk, since a path without a file
    // reads as nothing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString present = file.fileName();
    const QString missing = dir.filePath("gone.pdf");
    struct Case
    {
        const char *name;
        QString stored;
        // The outer optional says whether to write at all, the inner one whether there is a URL.
        // std::nullopt skips the write, while an empty std::optional<QUrl> is a write of nothing.
        std::optional<std::optional<QUrl>> write; // none: only read
        std::optional<QUrl> read;
        QString storedAfter;
    };
    const Case cases[] = {
        {"spaces read as nothing", "  \n", std::nullopt, std::nullopt, "  \n"},
        {"a stored file", present, std::nullopt, QUrl::fromLocalFile(present), present},
        {"a deleted file reads as nothing", missing, std::nullopt, std::nullopt, missing},
        {"writing nothing stores the empty text", present, std::optional<QUrl>(), std::nullopt, ""},
        {"writing a file stores its path", "", QUrl::fromLocalFile(present), QUrl::fromLocalFile(present), present},
        {"writing a missing file is refused", present, QUrl::fromLocalFile(missing), QUrl::fromLocalFile(present),
            present},
    };
    for (const Case &c : cases) {
        // Sets the starting text anew, so no case depends on what the one before it left behind.
        storage->setText("quickPreview", c.stored);
        if (c.write)
            controller->setQuickPreview(*c.write);
        EXPECT_EQ(controller->quickPreview(), c.read) << c.name;
        // Reading must leave the stored text alone: the path of a deleted file reads as nothing
        // but stays in the storage.
        EXPECT_EQ(storage->text("quickPreview"), c.storedAfter) << c.name;
    }
    controller->disappear();
    EXPECT_EQ(storage->text("quickPreview"), QString()) << "cleared on leaving";
}

// A row writes the slot through a storage of its own: the screen hears of each
// write to its scene's "quickPreview", and of no other.
TEST_F(ScreenFixture, quickLookPathWrittenElsewhereIsNoticed)
{
    auto controller = screen();
    QSignalSpy changed(controller.get(), &ChatScreenController::quickPreviewChanged);
    // Each call opens a separate QSettings on the fixture's file, so the storages share data
    // without sharing an object.
    const auto settings = [this] {
        return std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat);
    };
    SceneStorage rows("t", settings());
    SceneStorage otherScene("u", settings());

    rows.setText("quickPreview", dir.filePath("a.pdf"));
    EXPECT_EQ(changed.count(), 1);
    // Signals follow writes, not differences in value, so opening the same file twice is noticed
    // twice.
    rows.setText("quickPreview", dir.filePath("a.pdf"));
    EXPECT_EQ(changed.count(), 2) << "the same path again";
    rows.setText("sessions", "[]");
    otherScene.setText("quickPreview", dir.filePath("b.pdf"));
    EXPECT_EQ(changed.count(), 2) << "another key, another scene";
    controller->setQuickPreview(std::nullopt);
    EXPECT_EQ(changed.count(), 3);
}

// A row hands its file and title over through a downloader with a storage of
// its own over the same settings (not the shared one): the screen reads the
// title with the path; a file set through the screen has none, nor an empty slot.
TEST_F(ScreenFixture, quickLookTitleTravelsWithItsPath)
{
    auto controller = screen();
    QFile file(dir.filePath("copy-1f3a.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    AttachmentDownloader rows;
    rows.setSceneStorage(std::make_shared<SceneStorage>(
        "t", std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat)));
    // The title is read inside the signal handler, so it must already belong to the new path when
    // the change is announced.
    QStringList seen; // the title as each change is told
    QObject::connect(controller.get(), &ChatScreenController::quickPreviewChanged, controller.get(),
        [&] { seen.append(controller->quickPreviewTitle()); });

    rows.writeQuickPreview(file.fileName(), QStringLiteral("Договор.pdf"));
    // Same path as the row has just written, yet the title must come out empty: it belongs to one
    // write and is not looked up by path.
    controller->setQuickPreview(QUrl::fromLocalFile(file.fileName()));
    rows.writeQuickPreview(file.fileName(), QStringLiteral("Акт.pdf"));
    controller->setQuickPreview(std::nullopt);

    EXPECT_EQ(seen, QStringList({"Договор.pdf", "", "Акт.pdf", ""}));
    EXPECT_EQ(controller->quickPreviewTitle(), QString());
}
