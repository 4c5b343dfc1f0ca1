// The attachment column's state and its entries: what survives a rebuilt delegate,
// the texts and symbols of the cards, the appearance lines, the video taps and
// "Full Screen".
#include "logging/SUILoggerService.h"
#include "media/VideoPlayer.h"
#include "network/NetworkTestSupport.h"
#include "persistence/SceneStorage.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"
#include "view/chat/bubble/AttachmentRowState.h"
#include "view/chat/bubble/BubbleStateStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace mivora;
using Direction = ChatBubbleShape::Direction;
using networktest::LogCapture;

namespace {

// The message type stays inbound whatever the test is about; a test that wants the other side
// passes its Direction to the row state, not to this helper.
std::shared_ptr<ChatMessage> messageWith(const QString &mid, QList<AttachData> attachments,
    std::optional<MessageStatus> status = std::nullopt)
{
    return std::make_shared<ChatMessage>(ChatMessage::Parameters {.mid = mid,
        .status = std::move(status),
        .type = MsgBound::inbound,
        .attachments = std::move(attachments)});
}

// Length and thumbnail vary; the mid, the file name and the remote address are literals that tests
// below repeat in their expected titles, player sources and log lines, so a change here has to be
// made there too.
AttachData video(std::optional<quint64> length, std::optional<QUrl> thumbnail = std::nullopt)
{
    return AttachData(std::make_shared<VideoAttachment>(VideoAttachment::Parameters {
        .url = QUrl("https://files.example/v/clip.mp4"),
        .filename = "clip.mp4",
        .length = length,
        .mid = "v1",
        .thumbnail = thumbnail}));
}

// The default name has no extension, so a symbol that fits a PDF can only have come from the URL.
// Passing nullopt for the name gives a card without a title.
AttachData file(const QString &url, std::optional<quint64> size, std::optional<QString> name = "report")
{
    return AttachData(std::make_shared<FileAttachment>(
        FileAttachment::Parameters {.url = QUrl(url), .mid = "f1", .filename = name, .filesize = size}));
}

// Entries make players that decode nothing, and write the slot into a file of their own.
class AttachmentRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before a test can play anything. The recording player keeps the URL it was
        // made with, which is how the tests learn what would have been played.
        VideoPlayer::setFactory([](const QUrl &source) { return std::make_unique<RecordingVideoPlayer>(source); });
        downloader.setFolder(QUrl::fromLocalFile(folder.path()));
        downloader.setSceneStorage(std::make_shared<SceneStorage>(
            QStringLiteral("test"), std::make_shared<QSettings>(folder.filePath("scene.ini"), QSettings::IniFormat)));
        // The entries reach the downloader through this static pointer, so it has to be set before
        // the first entry is used and taken back before the fixture dies.
        AttachmentEntry::setDownloader(&downloader);
    }
    void TearDown() override
    {
        // The downloader is a member of the fixture and is destroyed soon after this call; without
        // the reset the static pointer would dangle into the next test.
        AttachmentEntry::setDownloader(nullptr);
        VideoPlayer::setFactory({});
    }

    // An entry over the attachment in a row of its message.
    std::unique_ptr<AttachmentEntry> entryFor(AttachmentRowState &state, int index = 0)
    {
        // The entry gets a bare pointer to the state, so the state has to live at least as long.
        // The tests declare the state first, and reverse destruction order does the rest.
        auto entry = std::make_unique<AttachmentEntry>();
        entry->setRowState(&state);
        entry->setAttachment(state.attachment(index));
        return entry;
    }

    // Declared before the downloader and so destroyed after it: the directory is removed only when
    // the downloader, which holds the storage writing into it, is gone.
    QTemporaryDir folder;
    AttachmentDownloader downloader;
};

} // namespace

TEST_F(AttachmentRowTest, stateKeepsTheFirstMessageAcrossRebuilds)
{
    BubbleStateStore store;
    const auto first = messageWith("m1", {video(1)});
    AttachmentRowState *state = AttachmentRowState::of(&store, first, Direction::inbound, nullptr);
    EXPECT_EQ(state->locationDescription(), "No value");
    EXPECT_FALSE(state->showLocationOpener());
    EXPECT_EQ(state->player(), nullptr);
    state->setLocationDescription("Moscow");

    // Same mid, but another count of attachments and, in the next call, another direction, so a
    // state that took over anything from the second message would show it below.
    const auto replaced = messageWith("m1", {video(2), video(3)});
    AttachmentRowState *again = AttachmentRowState::of(&store, replaced, Direction::outbound, nullptr);
    EXPECT_EQ(again, state);
    EXPECT_EQ(again->message().get(), first);
    EXPECT_EQ(again->count(), 1);
    EXPECT_EQ(again->direction(), Direction::inbound);
    EXPECT_EQ(again->locationDescription(), "Moscow");

    // A QPointer turns null when its object is destroyed. No event loop runs here, so a deletion
    // posted with deleteLater would stay pending; sending the DeferredDelete events by hand
    // carries it out before the check.
    const QPointer<AttachmentRowState> kept(state);
    store.remove("m1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull()) << "the store owned it";
}

TEST_F(AttachmentRowTest, cardTextsAndSymbols)
{
    struct Case
    {
        AttachData attachment;
        QString size;
        QString symbol;
        QString title;
    };
    // Videos count in units of 1048576 and files in units of 1024, rounded to whole numbers with
    // halves going to the even neighbour: 2560 is 2.5 and gives 2, 1536 is 1.5 and gives 2, 3584
    // is 3.5 and gives 4. 400000 is about 0.38 MB and shows 0, as does a missing size. The
    // extension is matched regardless of case.
    const Case cases[] = {
        {video(1572864), "2 MB", "movieclapper.fill", "clip.mp4"},
        {video(400000), "0 MB", "movieclapper.fill", "clip.mp4"},
        {video(std::nullopt), "0 MB", "movieclapper.fill", "clip.mp4"},
        {file("https://x/a.pdf", 2560), "2 KB", "doc.richtext.fill", "report"},
        {file("https://x/a.pdf", 1536), "2 KB", "doc.richtext.fill", "report"},
        {file("https://x/a.PDF", 3584), "4 KB", "doc.richtext.fill", "report"},
        {file("https://x/a", 500, std::nullopt), "0 KB", "folder.badge.questionmark", ""},
        {file("https://x/a.weird", std::nullopt), "0 KB", "folder.badge.questionmark", "report"},
    };
    for (const Case &c : cases) {
        AttachmentRowState state(messageWith("m", {c.attachment}), Direction::inbound);
        const auto entry = entryFor(state);
        EXPECT_EQ(entry->sizeText(), c.size) << c.attachment.attachment()->id.toStdString();
        EXPECT_EQ(entry->symbol(), c.symbol) << c.size.toStdString();
        EXPECT_EQ(entry->title(), c.title);
    }
}

TEST_F(AttachmentRowTest, appearanceLinesCarryTheKindAndTheCompactJson)
{
    const auto image = std::make_shared<ImageAttachment>(
        ImageAttachment::Parameters {.url = QUrl("file:///nowhere/p.png"), .filename = "p.png", .mid = "i1"});
    const AttachData list[] = {AttachData(image), file("https://x/a.pdf", 10), video(5)};
    AttachmentRowState state(messageWith("m", {list[0], list[1], list[2]}), Direction::outbound);
    // The capture has to exist before the first appearance is logged, or the row's own line would
    // be missed.
    LogCapture log(sharedLoggerService().global.wrappedValue());
    state.logAppeared();
    for (int i = 0; i < 3; ++i)
        entryFor(state, i)->appeared();
    // The filter matches substrings, so it finds "onAppear" of the row and "onAppeared" of the
    // entries alike: one line for the row plus three for its attachments.
    const QStringList lines = log.messages().filter("onAppear");
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    const QString all = "[" + state.attachment(0).json() + "," + state.attachment(1).json() + ","
        + state.attachment(2).json() + "]";
    // The first line is compared with what json() returns, while the other three spell the text
    // out and so pin the key order, the quoted file size against the bare video length, and the
    // omission of absent fields.
    const std::string expected[] = {
        ("AttachmentRow: onAppear with attachments: " + all).toStdString(),
        R"(ImageRow: onAppeared with image attachment {"mid":"i1","type":"image","url":"file:///nowhere/p.png","filename":"p.png"})",
        R"(FileRow: onAppeared with file attachment {"mid":"f1","type":"file","url":"https://x/a.pdf","filename":"report","filesize":"10"})",
        R"(AttachmentRow: onAppeared with video attachment {"mid":"v1","type":"video","length":5,"filename":"clip.mp4","url":"https://files.example/v/clip.mp4"})",
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[i]);
}

TEST_F(AttachmentRowTest, eachTapMakesANewPlayerAndAnErrorStatusNone)
{
    AttachmentRowState state(messageWith("m", {video(1)}), Direction::inbound);
    const auto entry = entryFor(state);
    entry->playVideo();
    // Held weakly because the second tap may destroy this player. A raw address could be reused by
    // the new player and make the two look equal; a QPointer reads as null instead.
    const QPointer<VideoPlayer> first = state.player();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->source(), QUrl("https://files.example/v/clip.mp4"));
    entry->playVideo();
    ASSERT_TRUE(state.player());
    EXPECT_NE(state.player(), first.data());
    EXPECT_EQ(state.player()->position(), 0);

    const LogEvent failure(LogLevel::error, QStringLiteral("Send failed"), {}, {});
    // A message with an error status makes no player on a tap; the event carried by the status
    // goes to the ui logger instead, captured by the line below.
    AttachmentRowState failed(messageWith("e", {video(1)}, MessageStatus::error(failure)), Direction::inbound);
    LogCapture ui(sharedLoggerService().ui.wrappedValue());
    entryFor(failed)->playVideo();
    EXPECT_EQ(failed.player(), nullptr);
    EXPECT_EQ(ui.messages(), QStringList {"Send failed"});
}

TEST_F(AttachmentRowTest, playsTheThumbnailFirstAndNoForeignScheme)
{
    struct Case
    {
        std::optional<QUrl> thumbnail;
        bool plays;
        QUrl source;
    };
    // The thumbnail wins over the attachment's own URL. When its scheme is refused nothing plays
    // at all: there is no fallback to the https clip that the same attachment carries.
    const Case cases[] = {
        {QUrl("https://files.example/v/thumb.mp4"), true, QUrl("https://files.example/v/thumb.mp4")},
        {std::nullopt, true, QUrl("https://files.example/v/clip.mp4")},
        {QUrl("file:///etc/passwd"), false, {}},
        {QUrl("data:video/mp4;base64,AAAA"), false, {}},
    };
    for (const Case &c : cases) {
        AttachmentRowState state(messageWith("m", {video(1, c.thumbnail)}), Direction::inbound);
        entryFor(state)->playVideo();
        // An assertion rather than an expectation, since the next check dereferences the player.
        ASSERT_EQ(state.player() != nullptr, c.plays) << c.source.toString().toStdString();
        if (c.plays) {
            EXPECT_EQ(state.player()->source(), c.source);
        }
    }
}

TEST_F(AttachmentRowTest, fullScreenHandsOnlyALocalExistingThumbnail)
{
    // An empty file is enough, because what counts is that the path exists, not what it holds.
    const QString local = folder.filePath("thumb.mov");
    QFile made(local);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    struct Case
    {
        std::optional<QUrl> thumbnail;
        bool written;
    };
    // Absent, remote, local but missing, local and present: the last alone enables the action and
    // fills the slot.
    const Case cases[] = {
        {std::nullopt, false},
        {QUrl("https://files.example/v/thumb.mov"), false},
        {QUrl::fromLocalFile(folder.filePath("missing.mov")), false},
        {QUrl::fromLocalFile(local), true},
    };
    for (const Case &c : cases) {
        // The rounds share one storage, so the slot is emptied first; otherwise a value left by an
        // earlier round could stand in for one that was not written.
        downloader.sceneStorage()->remove("quickPreview");
        AttachmentRowState state(messageWith("m", {video(1, c.thumbnail)}), Direction::inbound);
        const auto entry = entryFor(state);
        EXPECT_EQ(entry->canShowFullScreen(), c.written);
        EXPECT_EQ(entry->showFullScreen(), c.written);
        // The slot holds the plain local path, not the file URL the thumbnail was given as.
        EXPECT_EQ(downloader.sceneStorage()->text("quickPreview"),
            c.written ? std::optional<QString>(local) : std::nullopt);
    }
}

// A URL kept as text: read back from its absolute string, a file URL with its scheme.
TEST_F(AttachmentRowTest, urlsAsTextAndIdentity)
{
    // A null string and text that is no URL both come back as nullopt, not as an empty QUrl.
    EXPECT_EQ(urlFromRawValue(QString()), std::nullopt);
    EXPECT_EQ(urlFromRawValue(QStringLiteral("not a url")), std::nullopt);
    // The escaped space and the query have to survive the round trip unchanged; decoding %20 on
    // the way would give a different text.
    const std::optional<QUrl> remote = urlFromRawValue(QStringLiteral("https://files.example/a%20b.pdf?x=1"));
    ASSERT_TRUE(remote);
    EXPECT_EQ(urlRawValue(*remote), QStringLiteral("https://files.example/a%20b.pdf?x=1"));
    // Starting from a path with a real space, the text form escapes it and keeps the scheme, so
    // reading it back yields an equal URL. The id is that same text.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf"));
    EXPECT_EQ(urlRawValue(file), QStringLiteral("file:///tmp/a%20b.pdf"));
    EXPECT_EQ(urlId(file), urlRawValue(file));
    EXPECT_EQ(urlFromRawValue(urlRawValue(file)), file);
}
