// The attach flow without screens: fake photo library, camera and files, a
// recording hand-over and the global and UI loggers.
#include "view/chat/AttachmentsController.h"

#include "media/Camera.h"
#include "media/Shareable.h"
#include "platform/camera/FakeCameraBackend.h"
#include "session/SessionTestSupport.h"
#include "support/TaskOutcome.h"
#include "view/chat/ChatDraft.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QPointer>
#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Drives the attach flow the way a chat screen does: it hands the controller results from the
// photo picker, the camera or the file dialog and checks what comes out. The fixture connects a
// draft, a store in a temporary folder, a fake camera and an onSend coroutine that records each
// attachment with its URL in handed. Picks finish asynchronously, so a test waits, mostly through
// settled(), before it reads handed, the log or the stored file. One controller serves all cases
// of a table, so the loops reset its flags or clear handed first. The file dialog's folder and
// filters are checked without a fixture.
struct Handed
{
    std::shared_ptr<BaseAttachment> attachment;
    QUrl url;
};

// A real, decodable picture, so that a pick of it can take the image way. The buffer writes
// straight into the returned array.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened reads as empty; the picks compared with it have content, so a
// missing copy still fails the test.
QByteArray pickedBytes(const QUrl &url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AttachmentsControllerTest : public ::testing::Test
{
protected:
    // Everything is connected before a pick starts. The store's "picks" folder is separate from
    // "source", where file() puts the originals, so a stored copy cannot be mistaken for its
    // source.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        controller.setDraft(&draft);
        controller.setStore(AttachmentStore(dir.filePath(QStringLiteral("picks"))));
        controller.setCameraBackend(camera);
        // The coroutine appends before it could suspend, so the pair is recorded within the call
        // itself.
        controller.setOnSend([this](std::shared_ptr<BaseAttachment> attachment, QUrl url) -> QCoro::Task<> {
            handed.append({std::move(attachment), std::move(url)});
            co_return;
        });
    }

    // Writes a source file to pick and returns its path. The same name again replaces the earlier
    // content. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("source/") + name);
        // Opening a file for writing does not create its folder, so the folder has to come first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return path;
    }
    // Turns a task without a value into one that yields true at its end, so that awaitTask has a
    // result to wait for. The task is taken by value and so lives in this coroutine's frame until
    // it is done.
    static QCoro::Task<bool> finished(QCoro::Task<> task)
    {
        co_await std::move(task);
        co_return true;
    }
    // Every step the controller started is over.
    bool settled() { return test::waitUntil([&] { return controller.runningSteps() == 0; }); }

    QTemporaryDir dir;
    // Declared before the controller, which gets a plain pointer to it, so the draft is destroyed
    // after the controller.
    ChatDraft draft;
    AttachmentsController controller;
    // Shared with the controller; the fixture keeps its own share so that tests can change the
    // access status between calls.
    std::shared_ptr<FakeCameraBackend> camera = std::make_shared<FakeCameraBackend>();
    QList<Handed> handed;
};

TEST_F(AttachmentsControllerTest, thePhotoLibraryOpensWhateverItsStatus)
{
    struct Case
    {
        PhotoAuthorizationStatus status;
        // How many times the "not determined" line is expected. Each status but authorized logs
        // it, limited included, and the picker opens all the same.
        int notDeterminedLines;
    };
    const Case cases[] = {
        {PhotoAuthorizationStatus::authorized, 0},
        {PhotoAuthorizationStatus::notDetermined, 1},
        {PhotoAuthorizationStatus::denied, 1},
        {PhotoAuthorizationStatus::restricted, 1},
        {PhotoAuthorizationStatus::limited, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.status));
        // Both flags go back to their starting state for each case; a picker flag left true by the
        // previous case would end the wait below at once.
        controller.setShowPhotoPicker(false);
        controller.setIsPresented(true);
        controller.setPhotoLibrary(std::make_shared<PhotoLibrary>(QStringList {dir.path()}, c.status));
        sessiontest::LogLines log;
        controller.choosePhotoLibrary();
        ASSERT_TRUE(test::waitUntil([&] { return controller.showPhotoPicker(); }));
        EXPECT_FALSE(controller.isPresented());
        // Compares the whole log: a count of 0 gives an empty list, a count of 1 a list with the
        // one line.
        EXPECT_EQ(log.lines(),
            QStringList(c.notDeterminedLines, QStringLiteral("Photo library access not determined.")));
    }
}

TEST_F(AttachmentsControllerTest, theCameraOpensOnlyWithAccess)
{
    struct Case
    {
        const char *name;
        CameraAuthorizationStatus status;
        // What the fake camera replies if access is asked for, which matters for the notDetermined
        // status.
        std::optional<bool> answer;
        bool opens;
    };
    const Case cases[] = {
        {"authorised", CameraAuthorizationStatus::authorized, true, true},
        {"granted when asked", CameraAuthorizationStatus::notDetermined, true, true},
        {"refused when asked", CameraAuthorizationStatus::notDetermined, false, false},
        {"denied", CameraAuthorizationStatus::denied, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Status and answer are both set anew for each case, since the fake camera is shared by
        // all of them.
        camera->setAuthorizationStatus(c.status);
        camera->setAccessAnswer(c.answer);
        controller.setShowCamera(false);
        controller.setIsPresented(true);
        sessiontest::LogLines log;
        // checkCameraAccess returns a task without a value, so finished() wraps it; the flags are
        // read after the task has ended.
        const auto outcome = test::awaitTask(finished(controller.checkCameraAccess()));
        ASSERT_TRUE(outcome.done);
        EXPECT_EQ(controller.showCamera(), c.opens);
        // The menu stays under the camera; a refusal closes it.
        EXPECT_EQ(controller.isPresented(), c.opens);
        // A refusal just given and an earlier denial log the same single line; a camera that opens
        // logs nothing.
        EXPECT_EQ(log.lines(), c.opens ? QStringList() : QStringList {QStringLiteral("Camera access not determined.")});
    }
}

TEST_F(AttachmentsControllerTest, aCameraShotIsStoredAsAJpegCapture)
{
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    struct Case
    {
        const char *name;
        std::optional<QString> suggested;
        QString fileName;
    };
    // Without a suggested name the image's cache key stands in. Copies of a QImage share that key,
    // while changing the pixels gives a new one, so it is read after fill() and the picture is
    // left alone from then on.
    const Case cases[] = {
        {"suggested name", QStringLiteral("shot"), QStringLiteral("capture_shot.jpg")},
        {"no suggested name", std::nullopt, QStringLiteral("capture_") + QString::number(shot.cacheKey()) + ".jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        // Replaces the step that wraps the image in a provider, so that the case decides the
        // suggested name; std::nullopt leaves the provider without one.
        controller.setImageProviderMaker([&](const QImage &image) {
            std::shared_ptr<ItemProvider> provider = shareable::itemProvider(image);
            provider->setSuggestedName(c.suggested);
            return provider;
        });
        controller.setShowCamera(true);
        sessiontest::LogLines log;
        controller.handleCapturedPhoto(QVariant::fromValue(shot));
        // The camera closes within the call, before the steps that store the picture are awaited.
        EXPECT_FALSE(controller.showCamera());
        ASSERT_TRUE(settled());
        ASSERT_EQ(handed.size(), 1);
        // The cast gives null for any other kind of attachment, so the next line also checks the
        // type.
        const auto image = std::dynamic_pointer_cast<ImageAttachment>(handed[0].attachment);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->filename, c.fileName);
        EXPECT_EQ(image->mid, draft.idText());
        EXPECT_EQ(image->url, handed[0].url);
        EXPECT_EQ(handed[0].url.fileName(), c.fileName);
        // The size must be that of the stored JPEG on disk, not that of the pixels in memory.
        EXPECT_EQ(image->filesize, quint64(QFileInfo(handed[0].url.toLocalFile()).size()));
        // JPEG data begins with the bytes FF D8, so this checks the content and not just the
        // ".jpg" in the name.
        EXPECT_TRUE(pickedBytes(handed[0].url).startsWith("\xFF\xD8"));
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("Picked image with size: ")).size(), 2);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("Picked attachment: ")).size(), 1);
    }
    // A null image (the sheet cleared) does nothing.
    controller.setShowCamera(true);
    // The flag was set to true just before, so finding it still true shows that the null image was
    // dropped before the camera was closed.
    controller.handleCapturedPhoto(QVariant::fromValue(QImage()));
    EXPECT_TRUE(controller.showCamera());
}

TEST_F(AttachmentsControllerTest, aPickGoesTheMovieWayFirstThenTheImageWay)
{
    const QByteArray png = pngBytes();
    struct Case
    {
        const char *name;
        QString source;
        QByteArray bytes;
        bool alsoJpeg = false; // offers a still besides the file
        // Two levels: an empty outer value keeps the name the provider got from its file, while a
        // set outer value with an empty inner one takes the suggested name away.
        std::optional<std::optional<QString>> suggested = std::nullopt; // set: overrides the file's name
        std::optional<QString> asset = std::nullopt;
        QString expectedName; // "#" stands for the result's id
        QString kind; // "video", "image" or "" for nothing handed
        QString line;
    };
    // The name comes from the suggested name, else the asset id, else the result's own id after
    // "movie_" or "photo_". A still gets ".jpg" appended, so a suggested "a.png" becomes
    // "a.png.jpg", while a movie keeps its source's extension. The first case also offers a JPEG
    // and must still go as a video.
    const Case cases[] = {
        {"movie offering a still", "clip.mp4", "mp4 bytes", true, {}, std::nullopt, "clip.mp4", "video",
            "Picked item is UTType.movie"},
        {"movie without names", "clip.mov", "mov", false, std::optional<QString>(), std::nullopt, "movie_#.mov", "video",
            "Picked item is UTType.movie"},
        {"movie by asset id", "clip.mp4", "mp4", false, std::optional<QString>(), QStringLiteral("abc"), "movie_abc.mp4",
            "video", "Picked item is UTType.movie"},
        {"still, suggested name", "кот.png", png, false, {}, std::nullopt, "кот.jpg", "image", "Picked item is UIImage"},
        {"still, name with extension", "a.png", png, false, std::optional<QString>(QStringLiteral("a.png")), std::nullopt, "a.png.jpg", "image",
            "Picked item is UIImage"},
        {"still by asset id", "b.png", png, false, std::optional<QString>(), QStringLiteral("ff00"), "ff00.jpg", "image",
            "Picked item is UIImage"},
        {"still without names", "c.png", png, false, std::optional<QString>(), std::nullopt, "photo_#.jpg", "image",
            "Picked item is UIImage"},
        {"neither", "notes.txt", "text", false, {}, std::nullopt, QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        // The provider is built on a real file, so both its type and its default name come from
        // that file.
        auto provider = ItemProvider::contentsOf(QUrl::fromLocalFile(file(c.source, c.bytes)));
        if (c.alsoJpeg)
            provider->registerDataRepresentation(QStringLiteral("public.jpeg"), [] { return std::optional(QByteArray("jpeg")); });
        if (c.suggested)
            provider->setSuggestedName(*c.suggested);
        const PickerResult result(provider, c.asset);
        sessiontest::LogLines log;
        controller.handlePickerResult(QVariant::fromValue(result));
        ASSERT_TRUE(settled());

        // Content that is neither movie nor image ends without a trace: nothing handed over and
        // nothing logged.
        if (c.kind.isEmpty()) {
            EXPECT_TRUE(handed.isEmpty());
            EXPECT_EQ(log.lines(), QStringList());
            continue;
        }
        ASSERT_EQ(handed.size(), 1);
        // The first log line tells which way the pick took, before the attachment's type is looked
        // at.
        EXPECT_EQ(log.lines().value(0), c.line);
        QString expected = c.expectedName;
        // The id is known only once the result exists, so the placeholder is filled in here rather
        // than in the table.
        expected.replace(u'#', QString::number(result.id()));
        const QUrl url = handed[0].url;
        EXPECT_EQ(url.fileName(), expected);
        EXPECT_EQ(pickedBytes(url), c.bytes); // as loaded, never re-encoded
        if (c.kind == QLatin1String("video")) {
            const auto video = std::dynamic_pointer_cast<VideoAttachment>(handed[0].attachment);
            ASSERT_TRUE(video);
            EXPECT_EQ(video->filename, expected);
            EXPECT_EQ(video->length, quint64(c.bytes.size()));
            EXPECT_EQ(video->mid, draft.idText());
            EXPECT_EQ(log.linesStartingWith(QStringLiteral("MOVIE:: ")).size(), 1);
        } else {
            const auto image = std::dynamic_pointer_cast<ImageAttachment>(handed[0].attachment);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->filename, expected);
            EXPECT_EQ(image->filesize, quint64(c.bytes.size()));
            EXPECT_EQ(image->mid, draft.idText());
            // The message is matched together with the final name, so a line about another file
            // would not count.
            EXPECT_EQ(log.linesStartingWith(QStringLiteral("Image ") + expected + " stored in caches locally  with url ")
                          .size(),
                1);
        }
    }
}

TEST_F(AttachmentsControllerTest, aMovieThatCannotBeLoadedOrStoredIsLoggedAndNotHandedOver)
{
    // A file where the store's folder should be: refused also when running as root.
    const QString blocker = file(QStringLiteral("blocker"), "x");
    struct Case
    {
        const char *name;
        bool fileThere;
        QString storeRoot;
        QStringList lines; // logged once each; the others of `all` not at all
    };
    // Every message this flow may log on its way to a failure; the cases pick theirs by index, so
    // the order here matters to them.
    const QStringList all = {QStringLiteral("Loading movie resulted with error: "),
        QStringLiteral("Error loading movie, path is empty"), QStringLiteral("MOVIE:: "),
        QStringLiteral("ERROR store(data: "), QStringLiteral("Error loading movie: ")};
    // With the file gone, loading fails and storing is not reached. With the store refused,
    // "MOVIE:: " is logged, which shows that loading worked and that the failure came afterwards.
    const Case cases[] = {
        {"file gone", false, dir.filePath(QStringLiteral("picks")), {all[0], all[1]}},
        {"store refused", true, blocker + QStringLiteral("/picks"), {all[2], all[3], all[4]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        // The root differs between the cases, so the controller gets a new store before each pick.
        controller.setStore(AttachmentStore(c.storeRoot));
        // No file is ever written under this name, so the provider points at nothing unless the
        // case replaces the path.
        QString path = dir.filePath(QStringLiteral("source/gone.mp4"));
        if (c.fileThere)
            path = file(QStringLiteral("clip.mp4"), "mp4 bytes");
        sessiontest::LogLines log;
        controller.handlePickerResult(
            QVariant::fromValue(PickerResult(ItemProvider::contentsOf(QUrl::fromLocalFile(path)), std::nullopt)));
        ASSERT_TRUE(settled());
        EXPECT_TRUE(handed.isEmpty());
        // The movie way is chosen even when the file is missing, so the choice does not depend on
        // reading it.
        EXPECT_EQ(log.lines().value(0), u"Picked item is UTType.movie");
        // Goes through all the messages and not just the expected ones, so a line from the wrong
        // stage of the flow fails too.
        for (const QString &line : all)
            EXPECT_EQ(log.linesStartingWith(line).size(), c.lines.contains(line) ? 1 : 0) << line.toStdString();
    }
}

TEST_F(AttachmentsControllerTest, importedFiles)
{
    struct Case
    {
        const char *name;
        QString source;
        QString kind; // "file", "video", or "" for refused
    };
    const Case cases[] = {
        {"document", QStringLiteral("Договор №5.pdf"), QStringLiteral("file")},
        {"video", QStringLiteral("clip.mp4"), QStringLiteral("video")},
        {"unknown extension", QStringLiteral("data.zzqx"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        const QUrl url = QUrl::fromLocalFile(file(c.source, "contents"));
        controller.setIsPresented(true);
        // Closes the menu and asks for the file dialog in one call, with no waiting in between.
        controller.chooseFile();
        EXPECT_FALSE(controller.isPresented());
        EXPECT_TRUE(controller.showFilePicker());
        controller.setShowFilePicker(false);
        sessiontest::LogLines log;
        // Listens to the UI logger separately, so that a refused file can be shown to leave
        // nothing there.
        sessiontest::LogLines uiLog(sharedLoggerService().ui.wrappedValue());
        // Two URLs go in and at most one attachment comes out: only the first counts, and the web
        // address after it leaves neither a hand-over nor a log line.
        controller.handleImportResult({url, QUrl(QStringLiteral("https://example.org/x.pdf"))});
        ASSERT_TRUE(settled());

        if (c.kind.isEmpty()) {
            EXPECT_TRUE(handed.isEmpty());
            // An unknown extension is refused without an error: the log holds just the URL and the
            // "Handle URL: " line.
            EXPECT_EQ(log.lines(),
                (QStringList {url.toString(QUrl::FullyEncoded), QStringLiteral("Handle URL: ") + url.toString(QUrl::FullyEncoded)}));
            EXPECT_EQ(uiLog.lines(), QStringList());
            continue;
        }
        ASSERT_EQ(handed.size(), 1);
        EXPECT_EQ(pickedBytes(handed[0].url), QByteArray("contents"));
        // What is handed over is the store's own copy, not the file the user chose.
        EXPECT_TRUE(controller.store().owns(handed[0].url));
        if (c.kind == QLatin1String("video")) {
            const auto video = std::dynamic_pointer_cast<VideoAttachment>(handed[0].attachment);
            ASSERT_TRUE(video);
            EXPECT_EQ(video->filename, c.source);
            // "contents" is 8 bytes long.
            EXPECT_EQ(video->length, 8u);
        } else {
            const auto document = std::dynamic_pointer_cast<FileAttachment>(handed[0].attachment);
            ASSERT_TRUE(document);
            EXPECT_EQ(document->filename, c.source);
            EXPECT_EQ(document->filesize, 8u);
            EXPECT_EQ(document->mid, draft.idText());
        }
    }
}

// A pick runs to its end when the controller (the chat screen) goes right
// after it: its attachment is handed on under the draft's id, also when the
// screen's share of the draft went with it. A draft that went meanwhile gets
// nothing, and its stored copy does not stay.
TEST_F(AttachmentsControllerTest, aPickInProgressRunsToItsEndWhenTheControllerGoes)
{
    const QByteArray png = pngBytes();
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    struct Source
    {
        const char *name;
        // Starts one pick on the controller it is given, so each source can run on a controller
        // that is about to be destroyed.
        std::function<void(AttachmentsController &)> pick;
    };
    const Source sources[] = {
        {"file",
            [&](AttachmentsController &c) {
                c.handleImportResult({QUrl::fromLocalFile(file("a.pdf", "%PDF"))});
            }},
        {"library still",
            [&](AttachmentsController &c) {
                c.handlePickerResult(QVariant::fromValue(PickerResult(
                    ItemProvider::contentsOf(QUrl::fromLocalFile(file("b.png", png))), std::nullopt)));
            }},
        {"library movie",
            [&](AttachmentsController &c) {
                c.handlePickerResult(QVariant::fromValue(PickerResult(
                    ItemProvider::contentsOf(QUrl::fromLocalFile(file("c.mp4", "mp4"))), std::nullopt)));
            }},
        {"camera shot", [&](AttachmentsController &c) { c.handleCapturedPhoto(QVariant::fromValue(shot)); }},
    };
    // kept is the fixture's draft, which outlives the pick. sharedAndReleased is held by a
    // shared_ptr that the test drops during the pick, leaving the step's share. gone has a single
    // owner, so dropping it destroys the draft under the running step.
    enum class Draft { kept, sharedAndReleased, gone };
    for (const Draft kind : {Draft::kept, Draft::sharedAndReleased, Draft::gone}) {
        for (const Source &source : sources) {
            SCOPED_TRACE(std::string(source.name) + " / draft " + std::to_string(int(kind)));
            handed.clear();
            auto shared = std::make_shared<ChatDraft>();
            auto own = std::make_unique<ChatDraft>();
            ChatDraft *used = kind == Draft::kept  ? &draft
                : kind == Draft::sharedAndReleased ? shared.get()
                                                   : own.get();
            // Taken now because the draft may no longer exist when the attachment arrives.
            const QString mid = used->idText();
            // Becomes null when the draft is destroyed and does not keep it alive, so it can show
            // when the last share is dropped.
            const QPointer<ChatDraft> watched(used);
            auto picking = std::make_unique<AttachmentsController>();
            picking->setDraft(used);
            // The same root as the fixture's store, so the stored copies can still be checked
            // after this controller is gone.
            picking->setStore(controller.store());
            picking->setOnSend([this](std::shared_ptr<BaseAttachment> attachment, QUrl url) -> QCoro::Task<> {
                handed.append({std::move(attachment), std::move(url)});
                co_return;
            });
            sessiontest::LogLines log;
            source.pick(*picking);
            // Proves that the pick is still under way; had it already finished, destroying the
            // controller would test nothing.
            ASSERT_EQ(picking->runningSteps(), 1);
            // The controller goes first, then the draft, so the step loses both while it runs.
            picking.reset();
            if (kind == Draft::sharedAndReleased)
                shared.reset();
            if (kind == Draft::gone)
                own.reset();

            if (kind == Draft::gone) {
                // Stored, then removed.
                ASSERT_TRUE(test::waitUntil([&] {
                    // Both conditions are needed: the folder is also empty before anything is
                    // stored, so the success line must show that a copy was there and has since
                    // been removed.
                    return log.linesStartingWith(QStringLiteral("Saving file Success: ")).size() == 1
                        && QDir(controller.store().root()).isEmpty();
                }));
                EXPECT_TRUE(handed.isEmpty());
                continue;
            }
            ASSERT_TRUE(test::waitUntil([&] { return !handed.isEmpty(); }));
            ASSERT_EQ(handed.size(), 1);
            EXPECT_EQ(handed[0].attachment->id, mid);
            EXPECT_TRUE(controller.store().owns(handed[0].url));
            // Empties the folder again, because the runs with the draft gone wait for an empty
            // root and a copy left here would keep them from ending.
            controller.store().discard(handed[0].url);
            // The step let go of the draft it kept.
            if (kind == Draft::sharedAndReleased) {
                // Waited for, since the step may drop its share a little after the hand-over.
                EXPECT_TRUE(test::waitUntil([&] { return !watched; }));
            }
        }
    }
}

TEST_F(AttachmentsControllerTest, aDialogErrorIsOneEventWithItsTextAlone)
{
    sessiontest::LogLines log;
    controller.handleImportError(QStringLiteral("The folder could not be read."));
    // Comparing the whole list rules out a prefix on the text as well as a second line.
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("The folder could not be read.")});
    EXPECT_TRUE(handed.isEmpty());
}

} // namespace

// The file dialog opens in the user's folders, not the process's working one,
// with a first filter that shows every allowed file.
TEST(AttachmentsFileDialog, opensInTheUsersFolderShowingEveryAllowedTypeFirst)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder may be configured but not exist; the home folder is expected then.
    const QString expected = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(AttachmentsController::fileDialogFolder(), QUrl::fromLocalFile(expected));

    const QStringList filters = AttachmentsController::nameFilters();
    // One filter for everything allowed, followed by nine for the single types.
    ASSERT_EQ(filters.size(), 10);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("All supported files ("))) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("GIF ("))) << filters[1].toStdString();
    // The first filter's patterns are those of all the others.
    const auto globs = [](const QString &filter) {
        // Takes what follows the first bracket, drops the closing one and splits at spaces: "GIF
        // (*.gif)" gives "*.gif".
        return filter.section(u'(', 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
    };
    const QStringList all = globs(filters[0]);
    QStringList others;
    for (qsizetype i = 1; i < filters.size(); ++i)
        others += globs(filters[i]);
    // Two types may share a pattern, so repeats are removed before the counts are compared.
    others.removeDuplicates();
    // Sets ignore order and repeats, so the size check that follows is what catches a pattern
    // listed twice in the first filter.
    EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()), QSet<QString>(others.cbegin(), others.cend()));
    EXPECT_EQ(all.size(), others.size()) << "no pattern twice";
    // Names some patterns outright, since the comparison above would also hold if a type were
    // missing from both sides.
    for (const char *pattern : {"*.jpg", "*.pdf", "*.txt", "*.gif", "*.svg", "*.xml", "*.tiff", "*.png"})
        EXPECT_TRUE(all.contains(QLatin1String(pattern))) << pattern;
}
