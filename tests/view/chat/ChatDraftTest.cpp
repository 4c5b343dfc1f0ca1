// The draft's hand-over of a picked attachment, against a real chat state
// whose sends are recorded and whose upload is scripted.
#include "view/chat/ChatDraft.h"

#include "RecordingChat.h"
#include "core/Error.h"
#include "session/SessionTestSupport.h"
#include "support/TaskOutcome.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Every test gets its own empty directory, started chat and draft. The model pointer is borrowed
// from the recording, so it is only usable between start() and stop().
class ChatDraftTest : public ::testing::Test
{
protected:
    // A fatal assertion inside start() only leaves start() itself; the wrapping assertion makes
    // SetUp stop too, before the draft is given a model that was never set.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(recording.start());
        model = recording.model();
        draft.setModel(model);
    }
    void TearDown() override { recording.stop(); }

    // Only builds the attachment's data. No file is created at the path, so a test that needs one
    // on disk has to write it.
    static std::shared_ptr<ImageAttachment> image(const QString &mid, const QString &path)
    {
        return std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
            .url = QUrl::fromLocalFile(path), .filename = QStringLiteral("кот.png"), .mid = mid});
    }
    std::shared_ptr<ChatMessage> row(const QString &mid) const
    {
        const auto &list = model->chat().messages();
        // One mid can yield several indexes; the last one wins, and an unknown mid gives null
        // rather than a failure.
        const QList<qsizetype> at = list.indexesOf(mid);
        return at.isEmpty() ? nullptr : list.at(at.last());
    }

    QTemporaryDir dir;
    test::RecordingChat recording;
    ChatModel *model = nullptr;
    ChatDraft draft;
};

TEST_F(ChatDraftTest, anUploadedAttachmentIsShownFirstThenSentWithTheServersCopy)
{
    const QString local = dir.filePath(QStringLiteral("кот.png"));
    // Read before the send, since a hand-over gives the draft a new id and the old one could no
    // longer be asked for.
    const QString mid = draft.idText();
    ASSERT_EQ(mid, mid.toUpper());
    sessiontest::LogLines log;
    QSignalSpy renewed(&draft, &ChatDraft::idChanged);

    // What the model showed while the upload ran.
    std::optional<MessageStatus> statusDuringUpload;
    // The status is optional so that an uploader that never ran, or that found no row, differs
    // from one that saw a status.
    QUrl urlDuringUpload;
    auto server = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
        .url = QUrl(QStringLiteral("https://files.example.com/u/1.png")), .filename = QStringLiteral("кот.png"), .mid = mid});
    draft.setUploader([&](std::shared_ptr<BaseAttachment>, std::optional<QUrl> url) -> QCoro::Task<AttachData> {
        // Looking the row up from inside the uploader catches the model in the middle of the send,
        // after the row is listed and before the answer arrives.
        if (const auto shown = row(mid)) {
            statusDuringUpload = shown->status;
            urlDuringUpload = shown->attachments.at(0).as<ImageAttachment>()->url;
        }
        EXPECT_EQ(url, QUrl::fromLocalFile(local));
        co_return AttachData(server);
    });

    // The count before the send is also the index the new row will get: with three rows already
    // listed, the log line must end in "at index: 3".
    const int before = model->chat().count();
    const auto outcome = test::awaitTask(draft.sendAttachment(image(mid, local), QUrl::fromLocalFile(local)));
    // Three separate facts: the task finished, it produced a value, and (on the next line) that
    // value is true.
    ASSERT_TRUE(outcome.done && outcome.value);
    EXPECT_TRUE(*outcome.value);
    EXPECT_EQ(model->chat().count(), before + 1);

    ASSERT_TRUE(statusDuringUpload);
    EXPECT_EQ(statusDuringUpload->kind(), MessageStatus::Case::sending);
    EXPECT_EQ(urlDuringUpload, QUrl::fromLocalFile(local));
    const auto message = row(mid);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text, QString());
    EXPECT_EQ(message->type, MsgBound::inbound);
    ASSERT_EQ(message->attachments.size(), 1);
    // Compares shared pointers, so the row must hold the very object the uploader returned, not
    // merely an equal one.
    EXPECT_EQ(message->attachments[0].as<ImageAttachment>(), server);
    // Sends go out on a later turn.
    EXPECT_TRUE(test::waitUntil([&] { return !recording.messages.isEmpty(); }));
    EXPECT_EQ(recording.sentMids(), QStringList {mid});
    EXPECT_NE(draft.idText(), mid);
    EXPECT_EQ(renewed.count(), 1);
    // Joining the matching lines with a bar makes a second such line show up as a mismatch, so
    // this also proves that the line is logged exactly once.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Draft Message ID: ")).join(u'|').toStdString(),
        (QStringLiteral("Draft Message ID: ") + mid + QStringLiteral(" at index: ") + QString::number(before)).toStdString());
    for (const LogEvent &event : log.events()) {
        if (event.message().startsWith(QStringLiteral("Draft Message ID: "))) {
            EXPECT_EQ(event.level(), LogLevel::debug);
        }
    }
}

// What becomes of the local file is settled before the row shows the server's
// copy (a row shown then finds the copy in place) and before anything is sent;
// a failed upload settles nothing.
TEST_F(ChatDraftTest, theUploadsAnswerIsHandedOnBeforeTheRowShowsIt)
{
    const QString local = dir.filePath(QStringLiteral("кот.png"));
    const QString mid = draft.idText();
    auto server = std::make_shared<ImageAttachment>(ImageAttachment::Parameters {
        .url = QUrl(QStringLiteral("https://files.example.com/u/2.png")), .filename = QStringLiteral("кот.png"), .mid = mid});
    // Captured by reference, so one uploader serves both halves of the test and starts to fail
    // once the flag is flipped.
    bool fails = false;
    draft.setUploader([&](std::shared_ptr<BaseAttachment>, std::optional<QUrl>) -> QCoro::Task<AttachData> {
        if (fails)
            throw Error(QStringLiteral("refused"));
        co_return AttachData(server);
    });
    QStringList handed;
    // Notes four things at the moment of the call: the server's address, the local file's name,
    // the file name the row shows, and how many messages have gone out. A row already switched
    // would give "2.png" in third place instead of "кот.png", and an early send would turn the
    // final 0 into 1.
    const auto onUploaded = [&](AttachData uploaded, QUrl file) -> QCoro::Task<> {
        const auto shown = row(mid);
        handed.append(uploaded.as<ImageAttachment>()->url.toString() + u' ' + file.fileName() + u' '
            + (shown ? shown->attachments.at(0).as<ImageAttachment>()->url.fileName() : QString()) + u' '
            + QString::number(recording.messages.size()));
        co_return;
    };

    const auto sent = test::awaitTask(draft.sendAttachment(image(mid, local), QUrl::fromLocalFile(local), onUploaded));
    ASSERT_TRUE(sent.done && sent.value && *sent.value);
    EXPECT_EQ(handed, QStringList {QStringLiteral("https://files.example.com/u/2.png кот.png кот.png 0")});
    EXPECT_EQ(row(mid)->attachments.at(0).as<ImageAttachment>(), server);
    EXPECT_TRUE(test::waitUntil([&] { return recording.sentMids() == QStringList {mid}; }));

    fails = true;
    // The first send renewed the id, so the second attachment needs the one current now.
    const QString failing = draft.idText();
    const auto refused
        = test::awaitTask(draft.sendAttachment(image(failing, local), QUrl::fromLocalFile(local), onUploaded));
    // A refused upload ends the task normally with the value false; the uploader's exception does
    // not come out of it.
    ASSERT_TRUE(refused.done && refused.value);
    EXPECT_FALSE(*refused.value);
    EXPECT_EQ(handed.size(), 1);
}

TEST_F(ChatDraftTest, aFailedUploadTurnsTheMessageErrorAndSendsNothing)
{
    struct Case
    {
        const char *name;
        bool scripted; // else the model's own upload to a closed port
    };
    for (const Case &c : {Case {"scripted failure", true}, Case {"refused connection", false}}) {
        SCOPED_TRACE(c.name);
        const QString local = dir.filePath(QStringLiteral("a.png"));
        QFile file(local);
        // A real file is written because its survival is checked at the end. Opening for writing
        // truncates, so both passes start from the same three bytes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
        file.close();
        const QString mid = draft.idText();
        if (c.scripted) {
            draft.setUploader([](std::shared_ptr<BaseAttachment>, std::optional<QUrl>) -> QCoro::Task<AttachData> {
                throw Error(QStringLiteral("server said no"));
                // Never reached, but its presence makes the lambda a coroutine. Without it the
                // error would be thrown by the call itself instead of being stored in the returned
                // task.
                co_return AttachData(std::make_shared<ImageAttachment>(ImageAttachment::Parameters {}));
            });
        } else {
            // Drops the script left by the previous pass, so that the model's own upload is used.
            draft.setUploader(nullptr);
        }
        sessiontest::LogLines log;

        // The unscripted pass goes through a real connection attempt, so the wait is given its own
        // limit of 70 seconds.
        const auto outcome = test::awaitTask(draft.sendAttachment(image(mid, local), QUrl::fromLocalFile(local)),
            std::chrono::seconds(70));
        ASSERT_TRUE(outcome.done && outcome.value);
        EXPECT_FALSE(*outcome.value);

        const auto message = row(mid);
        ASSERT_TRUE(message && message->status);
        EXPECT_TRUE(message->status->isError());
        ASSERT_TRUE(message->status->errorEvent());
        EXPECT_TRUE(message->status->errorEvent()->message().startsWith(QStringLiteral("Upload failed with: ")));
        // Only the scripted error has a text known here; for the refused connection just the
        // prefix is fixed.
        if (c.scripted) {
            EXPECT_EQ(message->status->errorEvent()->message(), QStringLiteral("Upload failed with: server said no"));
        }
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("Upload failed with: ")),
            QStringList {message->status->errorEvent()->message()});
        // The failed row goes on showing the local file.
        EXPECT_EQ(message->attachments.at(0).as<ImageAttachment>()->url, QUrl::fromLocalFile(local));
        EXPECT_TRUE(recording.messages.isEmpty());
        EXPECT_TRUE(QFile::exists(local));
        EXPECT_NE(draft.idText(), mid);
    }
}

TEST_F(ChatDraftTest, twoPicksAndATextKeepThreeMessages)
{
    // Echoes the picked attachment back, so both uploads succeed without a server copy.
    draft.setUploader([](std::shared_ptr<BaseAttachment> attachment, std::optional<QUrl>) -> QCoro::Task<AttachData> {
        co_return toAttachData(attachment);
    });
    QStringList mids;
    for (int i = 0; i < 2; ++i) {
        mids.append(draft.idText());
        const QString local = dir.filePath(QStringLiteral("p%1.png").arg(i));
        const auto outcome = test::awaitTask(draft.sendAttachment(image(mids.last(), local), QUrl::fromLocalFile(local)));
        ASSERT_TRUE(outcome.done);
    }
    // The composer's text takes the draft's id as it stands.
    mids.append(draft.idText());
    // Merged straight into the model, past the draft: this adds a row but no send, which is why
    // only two recorded messages are expected below.
    model->merge(std::make_shared<ChatMessage>(ChatMessage::UserMessage {.mid = mids.last(),
        .text = QStringLiteral("и текст"),
        .type = MsgBound::inbound,
        .status = MessageStatus(MessageStatus::Case::sending)}));

    // A set drops duplicates, so a size of three means that no id was used twice.
    EXPECT_EQ(QSet<QString>(mids.cbegin(), mids.cend()).size(), 3);
    for (const QString &mid : mids)
        EXPECT_TRUE(row(mid)) << mid.toStdString();
    EXPECT_EQ(row(mids[0])->attachments.size(), 1);
    EXPECT_EQ(row(mids[1])->attachments.size(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return recording.messages.size() == 2; }));
    EXPECT_EQ(recording.sentMids(), mids.mid(0, 2));
}

// Uses a draft of its own, because the fixture's already has a model. The id must stay the same:
// it is renewed by a hand-over, and none took place.
TEST_F(ChatDraftTest, withoutAModelNothingIsHandedOver)
{
    ChatDraft lone;
    const QString mid = lone.idText();
    const auto outcome = test::awaitTask(lone.sendAttachment(image(mid, dir.filePath(QStringLiteral("x.png"))), QUrl()));
    ASSERT_TRUE(outcome.done && outcome.value);
    EXPECT_FALSE(*outcome.value);
    EXPECT_EQ(lone.idText(), mid);
}

} // namespace
