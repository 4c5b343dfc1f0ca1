// The attach flow's hand-over against the devserver: a pick from each source
// goes through the attach controller and the screen's draft, is uploaded and
// sent; what the server received, the list's row and the stored copy are
// checked. Also a refused upload and picks followed by a text.
#include "view/chat/AttachmentsController.h"

#include "logging/LogEvent.h"
#include "media/AudioPlayer.h"
#include "media/HapticStyle.h"
#include "persistence/Storage.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/camera/FakeCameraBackend.h"
#include "platform/haptics/RecordingHapticsBackend.h"
#include "platform/keychain/InMemoryKeychainBackend.h"
#include "session/ChatModel.h"
#include "view/chat/ChatDraft.h"
#include "view/chat/ChatInputController.h"
#include "view/chat/bubble/AttachmentDownloader.h"
#include "view/chat/bubble/AttachmentEntry.h"

#include "support/DevServer.h"
#include "support/TaskOutcome.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>
#include <QUuid>

#include <algorithm>

#include <gtest/gtest.h>

using namespace mivora;
using namespace mivora::test;

namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray bytesOf(const QUrl &file)
{
    QFile in(file.toLocalFile());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The URL of a picked kind's attachment.
QUrl urlOf(const AttachData &data)
{
    if (const auto image = data.as<ImageAttachment>())
        return image->url;
    if (const auto video = data.as<VideoAttachment>())
        return video->url;
    if (const auto file = data.as<FileAttachment>())
        return file->url;
    return {};
}

class AttachFlowTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        KeychainBackend::setShared(keychain);
        Storage::Options options;
        options.directoryUrl = QUrl::fromLocalFile(dir.filePath(QStringLiteral("cache")));
        options.folder = QStringLiteral("chats");
        cache = std::make_shared<CachingService>(std::make_shared<Storage>(options));
        keys::cache().register_([cache = cache] { return cache; });
        keys::hapticsBackend().register_([backend = haptics] { return backend; });
        keys::audioBackend().register_([backend = audio] { return backend; });

        const QString session = QStringLiteral("attach-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        MessageData::Parameters welcome;
        welcome.msg = Msg(Msg::Parameters {.mid = session + QStringLiteral("-welcome"), .text = QStringLiteral("Welcome")});
        welcome.type = MsgBound::outbound;
        welcome.sessionId = session;
        welcome.time = QStringLiteral("2024-01-01T00:00:00.000Z");
        parameters = ChatModel::Parameters {.companyId = QStringLiteral("company"),
            .threadId = QStringLiteral("thread-") + session,
            .sessionId = session,
            .userId = QStringLiteral("user-hash-secret-1"),
            .message = MessageData(welcome),
            .theme = Session::Theme::defaultTheme(QStringLiteral("thread-") + session)};
        chat = std::make_unique<ChatModel>(parameters);
        chat->initialize();
        ASSERT_TRUE(waitUntil([&] { return chat->socketClient()->status() == socketio::SocketStatus::connected; }));
        sid = chat->socketClient()->manager()->defaultSocket()->sid();

        draft.setModel(chat.get());
        controller.setDraft(&draft);
        controller.setStore(AttachmentStore(dir.filePath(QStringLiteral("picks"))));
        downloads.setFolder(QUrl::fromLocalFile(dir.filePath(QStringLiteral("documents"))));
        AttachmentEntry::setDownloader(&downloads);
        controller.setCameraBackend(std::make_shared<FakeCameraBackend>());
        composer.setChatModel(chat.get());
        composer.setDraft(&draft);
    }
    void TearDown() override
    {
        server().control({{"uploadAnswer", QJsonValue::Null}});
        EXPECT_TRUE(waitUntil([&] { return controller.runningSteps() == 0; }));
        composer.setChatModel(nullptr);
        chat.reset();
        keys::cache().reset(FactoryResetOptions::registration);
        keys::hapticsBackend().reset(FactoryResetOptions::registration);
        keys::audioBackend().reset(FactoryResetOptions::registration);
        EXPECT_TRUE(waitUntil([&] { return cache.use_count() == 1; }));
        KeychainBackend::setShared(nullptr);
        AttachmentEntry::setDownloader(nullptr);
    }

    // A file the user picks from; its URL.
    QUrl source(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("source/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return QUrl::fromLocalFile(path);
    }
    void pickFromLibrary(const QUrl &url)
    {
        controller.handlePickerResult(QVariant::fromValue(PickerResult(ItemProvider::contentsOf(url), std::nullopt)));
    }

    // The files the store holds now.
    QStringList storedFiles() const
    {
        QStringList files;
        QDirIterator it(controller.store().root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }
    std::shared_ptr<ChatMessage> row(const QString &mid) const
    {
        for (const auto &message : chat->chat().messages().items()) {
            if (message->mid == mid)
                return message;
        }
        return nullptr;
    }
    QStringList listedMids() const
    {
        QStringList mids;
        for (const auto &message : chat->chat().messages().items())
            mids.append(message->mid);
        return mids;
    }
    // Where in the server's log each entry stands, for order checks.
    struct Logged
    {
        qsizetype at;
        QJsonObject entry;
    };
    // This chat's "message" events carrying `mid`.
    QList<Logged> sentMessages(const QString &mid) const
    {
        QList<Logged> found;
        const QList<QJsonObject> all = server().log();
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QJsonObject &e = all[i];
            if (e["kind"].toString() == u"socket" && e["id"].toString() == sid && e["event"].toString() == u"message"
                && e["args"].toArray().at(0)["msg"]["mid"].toString() == mid)
                found.append({i, e["args"].toArray().at(0).toObject()});
        }
        return found;
    }
    // The uploads the server received from log position `from` on.
    QList<Logged> uploads(qsizetype from) const
    {
        QList<Logged> found;
        const QList<QJsonObject> all = server().log();
        for (qsizetype i = from; i < all.size(); ++i) {
            if (all[i]["kind"].toString() == u"http" && all[i]["path"].toString() == u"/upload")
                found.append({i, all[i]});
        }
        return found;
    }

    // The file name an upload carried (sent percent-encoded).
    static QString uploadedName(const Logged &upload)
    {
        return QUrl::fromPercentEncoding(upload.entry["file"].toObject()["name"].toString().toUtf8());
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryKeychainBackend> keychain = std::make_shared<InMemoryKeychainBackend>();
    std::shared_ptr<CachingService> cache;
    std::shared_ptr<RecordingHapticsBackend> haptics = std::make_shared<RecordingHapticsBackend>();
    std::shared_ptr<RecordingAudioBackend> audio = std::make_shared<RecordingAudioBackend>();
    ChatModel::Parameters parameters;
    std::unique_ptr<ChatModel> chat;
    QString sid;
    ChatDraft draft;
    AttachmentsController controller;
    ChatInputController composer;
    // This device's copies of attachment files.
    AttachmentDownloader downloads;
};

} // namespace

TEST_F(AttachFlowTest, eachSourceIsUploadedThenSentWithTheServersCopyAndItsStoredFileGoes)
{
    struct Case
    {
        const char *name;
        std::function<void()> pick;
        QString uploadName; // pattern of the file name the server received
        QString kind; // the wire "type" of the sent attachment
    };
    const QByteArray png = pngOf(64, 48);
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::darkYellow);
    const Case cases[] = {
        {"photo library still", [&] { pickFromLibrary(source(QStringLiteral("кот.png"), png)); },
            QStringLiteral("^кот\\.jpg$"), QStringLiteral("image")},
        {"photo library movie", [&] { pickFromLibrary(source(QStringLiteral("clip.mp4"), QByteArray(4096, '\x07'))); },
            QStringLiteral("^clip\\.mp4$"), QStringLiteral("video")},
        {"camera shot", [&] { controller.handleCapturedPhoto(QVariant::fromValue(frame)); },
            QStringLiteral("^capture_.+\\.jpg$"), QStringLiteral("image")},
        {"file dialog", [&] { controller.handleImportResult({source(QStringLiteral("Договор №5.pdf"), "%PDF-1.4 x")}); },
            QStringLiteral("^Договор №5\\.pdf$"), QStringLiteral("file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString mid = draft.idText();
        const qsizetype logged = server().log().size();
        c.pick();
        ASSERT_TRUE(waitUntil([&] { return !sentMessages(mid).isEmpty() && controller.runningSteps() == 0; }))
            << listedMids().join(u' ').toStdString();

        // The row was listed under the draft's id, which the draft then renewed.
        const auto shown = row(mid);
        ASSERT_TRUE(shown);
        EXPECT_NE(draft.idText(), mid);
        ASSERT_EQ(shown->attachments.size(), 1);
        const QUrl url = urlOf(shown->attachments[0]);
        EXPECT_TRUE(url.toString().startsWith(server().restBase().toString() + QStringLiteral("files/")))
            << url.toString().toStdString();
        EXPECT_FALSE(shown->status->isError());

        // One upload, then one message with the server's URL and the mid kept.
        const QList<Logged> messages = sentMessages(mid);
        ASSERT_EQ(messages.size(), 1);
        const QJsonObject msg = messages[0].entry["msg"].toObject();
        ASSERT_EQ(msg["attachment"].toArray().size(), 1);
        const QJsonObject sentAttachment = msg["attachment"].toArray().at(0).toObject();
        EXPECT_EQ(sentAttachment["type"].toString(), c.kind) << QJsonDocument(msg).toJson().toStdString();
        EXPECT_EQ(sentAttachment["url"].toString(), url.toString());
        EXPECT_EQ(sentAttachment["mid"].toString(), mid);
        const QList<Logged> received = uploads(logged);
        ASSERT_EQ(received.size(), 1);
        EXPECT_LT(received[0].at, messages[0].at);
        EXPECT_EQ(received[0].entry["status"].toInt(), 200);
        const QString uploadName = uploadedName(received[0]);
        EXPECT_TRUE(QRegularExpression(c.uploadName).match(uploadName).hasMatch()) << uploadName.toStdString();
        // Each keeps the name it was picked with (the server stores it under another).
        EXPECT_EQ(sentAttachment["filename"].toString(), uploadName);

        // The stored copy goes once the server has the file: it is this
        // device's copy of the server's, drawn from at once and not fetched back.
        EXPECT_TRUE(waitUntil([&] { return storedFiles().isEmpty(); })) << storedFiles().join(u' ').toStdString();
        const auto here = awaitTask(downloads.downloadFile(url));
        ASSERT_TRUE(here.value) << describeError(here.error).toStdString();
        EXPECT_EQ(here.value->url.toString(), downloads.localFileFor(url).toString());
        // The row as it is now (the server's echo may have replaced the sent
        // one) asks for its copy, as a row on screen does: it is drawn from
        // the copy kept here, which is not fetched (below).
        if (c.kind != u"file") {
            const auto current = row(mid);
            ASSERT_TRUE(current);
            ASSERT_EQ(current->attachments.size(), 1);
            QObject context;
            const QCoro::Task<> storing = downloads.storeLocalCopy(current->attachments[0], &context);
            EXPECT_TRUE(waitUntil([&] { return drawnUrl(current->attachments[0]) == here.value->url; }))
                << drawnUrl(current->attachments[0]).toString().toStdString();
        }
        EXPECT_EQ(downloads.fetchCount(), 0);
        // Another device of the user fetches it: the very bytes kept here.
        AttachmentDownloader elsewhere;
        elsewhere.setFolder(QUrl::fromLocalFile(dir.filePath(QStringLiteral("elsewhere"))));
        const auto there = awaitTask(elsewhere.downloadFile(url));
        ASSERT_TRUE(there.value) << describeError(there.error).toStdString();
        EXPECT_EQ(elsewhere.fetchCount(), 1);
        EXPECT_EQ(bytesOf(there.value->url), bytesOf(here.value->url));
        EXPECT_FALSE(bytesOf(here.value->url).isEmpty());
    }
}

TEST_F(AttachFlowTest, aRefusedUploadLeavesTheMessageInErrorUnsentWithItsFileKept)
{
    ASSERT_TRUE(server().control(
        {{"uploadAnswer", QJsonObject({{"status", 500}, {"body", QJsonObject({{"error", "refused"}})}})}}));
    const QString mid = draft.idText();
    const qsizetype logged = server().log().size();
    controller.handleImportResult({source(QStringLiteral("Договор №5.pdf"), "%PDF-1.4 refused")});

    ASSERT_TRUE(waitUntil([&] {
        const auto shown = row(mid);
        return shown && shown->status->isError() && controller.runningSteps() == 0;
    }));
    EXPECT_EQ(uploads(logged).size(), 1);
    const auto shown = row(mid);
    ASSERT_EQ(shown->attachments.size(), 1);
    // Still the local copy, which stays for a retry.
    const QUrl local = urlOf(shown->attachments[0]);
    EXPECT_TRUE(local.isLocalFile());
    EXPECT_EQ(storedFiles(), QStringList {local.toLocalFile()});
    QFile kept(local.toLocalFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("%PDF-1.4 refused"));
    // The error mark carries the upload's failure.
    const std::optional<LogEvent> &event = shown->status->errorEvent();
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->message().startsWith(QStringLiteral("Upload failed with: "))) << event->message().toStdString();

    // Nothing reached the chat, now or a while later.
    spinFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(sentMessages(mid).isEmpty());
    EXPECT_TRUE(row(mid)->status->isError());
}

TEST_F(AttachFlowTest, twoPicksThenATextAreThreeMessagesInOrderEachSentOnce)
{
    QStringList mids;
    for (const QString &name : {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}) {
        mids.append(draft.idText());
        controller.handleImportResult({source(name, name.toUtf8())});
        // Listed at once, before its upload is done.
        ASSERT_TRUE(waitUntil([&] { return row(mids.last()) != nullptr; }));
    }
    composer.setFocused(true);
    composer.setText(QStringLiteral("and a text"));
    mids.append(composer.mid());
    composer.submit();

    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(mids.cbegin(), mids.cend(), [&](const QString &mid) { return !sentMessages(mid).isEmpty(); })
            && controller.runningSteps() == 0;
    }));
    EXPECT_EQ(QSet<QString>(mids.cbegin(), mids.cend()).size(), 3);
    for (const QString &mid : mids)
        EXPECT_EQ(sentMessages(mid).size(), 1) << mid.toStdString();

    // Each row kept what it was: nothing was folded into another.
    QStringList listed = listedMids();
    listed.removeIf([&](const QString &mid) { return !mids.contains(mid); });
    EXPECT_EQ(listed, mids);
    ASSERT_EQ(row(mids[0])->attachments.size(), 1);
    ASSERT_EQ(row(mids[1])->attachments.size(), 1);
    EXPECT_TRUE(urlOf(row(mids[0])->attachments[0]).fileName().endsWith(QStringLiteral("-first.pdf")));
    EXPECT_TRUE(urlOf(row(mids[1])->attachments[0]).fileName().endsWith(QStringLiteral("-second.pdf")));
    EXPECT_TRUE(row(mids[2])->attachments.isEmpty());
    EXPECT_EQ(row(mids[2])->text, u"and a text");
    EXPECT_EQ(sentMessages(mids[2])[0].entry["msg"].toObject()["text"].toString(), u"and a text");
}

// The user's own file, sent and seen again in the reopened chat: the row reads
// the name it was picked with and its size, and so does the message the other
// side received.
TEST_F(AttachFlowTest, aSentFileKeepsItsNameAndSizeInTheReopenedChat)
{
    const QString mid = draft.idText();
    const QByteArray bytes(13 * 1024 + 100, '\x5a');
    controller.handleImportResult({source(QStringLiteral("sunset-test.jpg"), bytes)});
    ASSERT_TRUE(waitUntil([&] { return !sentMessages(mid).isEmpty() && controller.runningSteps() == 0; }));

    const QJsonObject sent
        = sentMessages(mid)[0].entry["msg"].toObject()["attachment"].toArray().at(0).toObject();
    EXPECT_EQ(sent["filename"].toString(), u"sunset-test.jpg");
    EXPECT_EQ(sent["filesize"].toString(), QString::number(bytes.size())); // a file's size travels as text

    // Read as the file row reads it.
    const auto rowText = [](const std::shared_ptr<ChatMessage> &message) {
        if (!message || message->attachments.size() != 1)
            return QString();
        AttachmentEntry entry;
        entry.setAttachment(message->attachments[0]);
        return entry.title() + u'|' + entry.sizeText();
    };
    const QString expected = QStringLiteral("sunset-test.jpg|13 KB");
    EXPECT_EQ(rowText(row(mid)), expected);

    // The chat opened again: its cached rows, then the server's history merged in.
    composer.setChatModel(nullptr);
    draft.setModel(nullptr);
    chat.reset();
    chat = std::make_unique<ChatModel>(parameters);
    draft.setModel(chat.get());
    composer.setChatModel(chat.get());
    chat->initialize();
    ASSERT_TRUE(waitUntil([&] { return chat->socketClient()->status() == socketio::SocketStatus::connected; }));
    const QString again = chat->socketClient()->manager()->defaultSocket()->sid();
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject &e : server().log("socket"))
            if (e["id"].toString() == again && e["event"].toString() == u"loadHistory")
                return true;
        return false;
    }));
    ASSERT_TRUE(waitUntil([&] { return rowText(row(mid)) == expected; })) << rowText(row(mid)).toStdString();
    // Still so once the history's copies have arrived.
    spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rowText(row(mid)), expected);
}
