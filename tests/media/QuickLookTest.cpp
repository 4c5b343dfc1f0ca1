/*
 * Checks the preview controller that decides whether something is shown, at which index, in which
 * viewer and under what title. The controller tests hand over items first and a selection second,
 * then read back the index, the presented flag and the reload count. The static helpers for
 * viewers, text and file cards run on files written to a temporary folder. Closing runs on the
 * shared scheduler's manual clock, and the last test follows a preview request through a binding
 * set on a parent item.
 */
#include "media/QuickLook.h"
#include "media/QuickPreview.h"
#include "ui/Environment.h"
#include "ui/MainScheduler.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace mivora;
using namespace std::chrono_literals;

namespace {

// The file is closed, and so flushed, when it goes out of scope at the return, so the bytes are on
// disk before the caller uses the URL. EXPECT is used because ASSERT needs a function that returns
// void.
QUrl writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return QUrl::fromLocalFile(file.fileName());
}

// Builds a URL only and creates nothing on disk; these URLs serve as values to compare.
QUrl file(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral("/files/") + QLatin1String(name));
}

} // namespace

TEST(QuickLook, presentationSteps)
{
    struct Case
    {
        QUrl previous;
        QUrl next;
        bool presents;
        int reloads;
    };
    // The reload counts cover both selections of a row. Selecting a counts one, going on to b
    // makes it two, while going from a to an empty URL adds none and leaves the preview presented
    // with a count of one.
    const Case cases[] = {
        {{}, {}, false, 0}, // nothing, then nothing
        {{}, file("a"), true, 1}, // presents, then refreshes
        {file("a"), file("b"), true, 2}, // refreshes
        {file("a"), {}, true, 1}, // stays on screen
    };
    for (const Case &c : cases) {
        QuickLookController controller;
        controller.setSelection(c.previous);
        controller.setSelection(c.next);
        EXPECT_EQ(controller.isPresented(), c.presents) << c.next.toString().toStdString();
        EXPECT_EQ(controller.reloadCount(), c.reloads) << c.next.toString().toStdString();
    }
}

TEST(QuickLook, indexCountAndItems)
{
    QuickLookController controller;
    controller.setItems({file("1"), file("2"), file("3")});
    controller.setSelection(file("3"));
    EXPECT_EQ(controller.currentIndex(), 2);
    controller.setSelection(file("1"));
    EXPECT_EQ(controller.currentIndex(), 0);
    controller.setSelection(file("3"));
    // The index stands at 2 before this call, so the 0 expected below shows that an unknown
    // selection falls back to the first item and does not keep the old place.
    controller.setSelection(file("not-there"));
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_EQ(controller.count(), 3);
    EXPECT_EQ(controller.itemAt(1), file("2"));

    // Without items the count is still 1: the selection itself acts as the single item. Before
    // there is a selection, that item is a file URL with an empty path, not a default QUrl, which
    // would fail isLocalFile().
    QuickLookController empty;
    EXPECT_EQ(empty.count(), 1);
    EXPECT_TRUE(empty.itemAt(0).isLocalFile());
    EXPECT_TRUE(empty.itemAt(0).path().isEmpty());
    empty.setSelection(file("x"));
    EXPECT_EQ(empty.itemAt(0), file("x"));
}

// The host's update hands the items over, then the selection: an equal
// selection still runs the presentation step, so an open preview reloads and
// finds the selection's place in the new items.
TEST(QuickLook, anEqualSelectionRunsThePresentationStep)
{
    QuickLookController controller;
    controller.setItems({file("1"), file("2"), file("3")});
    controller.setSelection(file("3"));
    ASSERT_EQ(controller.currentIndex(), 2);
    // Later counts are compared with this baseline, so the test does not depend on how many
    // reloads the setup took.
    const int reloads = controller.reloadCount();

    // The new order moves the selection from index 2 to 0. The single extra reload expected below
    // spans both calls, so handing over items must not count as a reload by itself.
    controller.setItems({file("3"), file("1"), file("2")});
    controller.setSelection(file("3"));
    EXPECT_EQ(controller.currentIndex(), 0) << "the selection's new place";
    EXPECT_EQ(controller.reloadCount(), reloads + 1);

    controller.setSelection(file("3"));
    EXPECT_EQ(controller.reloadCount(), reloads + 2) << "the same selection again";

    // Nothing, then nothing: no step.
    QuickLookController idle;
    idle.setSelection({});
    EXPECT_FALSE(idle.isPresented());
    EXPECT_EQ(idle.reloadCount(), 0);
}

TEST(QuickLook, closingClearsOneTurnLaterAndPresentsAgain)
{
    // The manual clock has to be in place before dismissed(), so that the clearing it schedules
    // waits for advance().
    MainScheduler::shared().useManualClock();
    QuickLookController controller;
    controller.setSelection(file("a"));
    controller.dismissed();
    EXPECT_FALSE(controller.isPresented());
    // The selection outlives the dismissal until the scheduler runs; advancing by 0 ms is enough
    // to run the clearing, so it is deferred but has no delay.
    EXPECT_EQ(controller.selection(), file("a"));
    MainScheduler::shared().advance(0ms);
    EXPECT_TRUE(controller.selection().isEmpty());
    controller.setSelection(file("b"));
    EXPECT_TRUE(controller.isPresented());
    // The scheduler is shared, so the real clock must come back for later tests. The checks above
    // are EXPECTs, which let a failing test still reach this line.
    MainScheduler::shared().useRealClock();
}

TEST(QuickLook, viewersByType)
{
    QTemporaryDir dir;
    // A new QImage has uninitialised pixels, hence the fill before saving.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(dir.filePath(QStringLiteral("a.png")));
    struct Case
    {
        QUrl url;
        QuickLookController::Viewer viewer;
    };
    // The media files hold a single byte and still get their viewers, so the choice cannot depend
    // on playable content. The web addresses end in png and txt, which are viewable as local
    // files, yet they are refused: being remote outweighs the extension.
    const Case cases[] = {
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.png"))), QuickLookController::Viewer::image},
        {writeFile(dir, QStringLiteral("c.mp4"), "x"), QuickLookController::Viewer::video},
        {writeFile(dir, QStringLiteral("s.wav"), "x"), QuickLookController::Viewer::audio},
        {writeFile(dir, QStringLiteral("t.txt"), "x"), QuickLookController::Viewer::text},
        // Launchers and scripts are text to read, never run.
        {writeFile(dir, QStringLiteral("run.desktop"), "[Desktop Entry]\nExec=rm\n"), QuickLookController::Viewer::text},
        {writeFile(dir, QStringLiteral("run.sh"), "#!/bin/sh\n"), QuickLookController::Viewer::text},
        {writeFile(dir, QStringLiteral("a.zip"), "PK\x03\x04"), QuickLookController::Viewer::card},
        {writeFile(dir, QStringLiteral("d.pdf"), "%PDF-1.4"), QuickLookController::Viewer::card},
        {QUrl(QStringLiteral("http://example.com/a.png")), QuickLookController::Viewer::refused},
        {QUrl(QStringLiteral("https://example.com/a.txt")), QuickLookController::Viewer::refused},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickLookController::viewerFor(c.url), c.viewer) << c.url.toString().toStdString();
}

TEST(QuickLook, textIsReadAsUtf8ElseLatin1WithinAMiB)
{
    QTemporaryDir dir;
    EXPECT_EQ(QuickLookController::readText(writeFile(dir, QStringLiteral("u.txt"), "<b>x</b> \xc3\xa9").toLocalFile()),
        QStringLiteral("<b>x</b> \u00e9"));
    // In UTF-8 the byte E9 opens a three-byte sequence, so at the end of the data it is invalid
    // and the text is read as Latin-1, where E9 is é.
    EXPECT_EQ(QuickLookController::readText(writeFile(dir, QStringLiteral("l.txt"), "caf\xe9").toLocalFile()),
        QStringLiteral("caf\u00e9"));
    // The 1,048,575 letters leave room for one more byte within the MiB, so the limit falls
    // between C3 and A9. Were the lone C3 taken for invalid UTF-8, the Latin-1 reading would give
    // 1,048,576 characters.
    QByteArray big(1024 * 1024 - 1, 'a');
    big += "\xc3\xa9tail";
    const QString cut = QuickLookController::readText(writeFile(dir, QStringLiteral("big.txt"), big).toLocalFile());
    EXPECT_EQ(cut.size(), 1024 * 1024 - 1); // the split character and the rest left out, still UTF-8
    EXPECT_TRUE(QuickLookController::readText(dir.filePath(QStringLiteral("none.txt"))).isEmpty());

    QuickLookController controller;
    // The spy is connected before the load starts, so it counts the signal however soon it comes.
    QSignalSpy loaded(&controller, &QuickLookController::textLoaded);
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("u.txt")));
    controller.loadText(url);
    ASSERT_TRUE(test::waitUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(loaded.at(0).at(1).toString(), QStringLiteral("<b>x</b> \u00e9"));
    controller.loadText(QUrl(QStringLiteral("http://example.com/a.txt")));
    // A signal that must not come can't be waited for, so the event loop runs for a while and the
    // count has to stay at 1.
    test::spinFor(30ms);
    EXPECT_EQ(loaded.size(), 1);

    const QVariantMap card = QuickLookController::fileCard(url);
    // QVariantMap keeps its keys sorted, so this order does not depend on how the card was filled.
    EXPECT_EQ(card.keys(), QStringList({QStringLiteral("size"), QStringLiteral("type")}));
    EXPECT_FALSE(card.value(QStringLiteral("type")).toString().isEmpty());
}

// An item is titled as its host names it, else by its file name; the card
// writes the size as the file rows do (3,540 bytes are "3 KB" in both).
TEST(QuickLook, titlesAndTheCardsSize)
{
    QTemporaryDir dir;
    const QUrl act = writeFile(dir, QStringLiteral("op-act.pdf"), QByteArray(3540, 'x'));
    const QUrl other = writeFile(dir, QStringLiteral("6f32798d-a1b2-sunset.jpg"), "x");
    QuickLookController controller;
    QSignalSpy current(&controller, &QuickLookController::currentItemChanged);
    controller.setItems({act, other});
    controller.setSelection(act);
    EXPECT_EQ(controller.currentTitle(), QStringLiteral("op-act.pdf"));
    // Drops the signals from setting the items and the selection, so the count below belongs to
    // setTitles() alone.
    current.clear();
    // Titles match items by position. One title for two items is allowed, and the second item
    // falls back to its file name.
    controller.setTitles({QStringLiteral("Акт приёма-передачи.pdf")});
    EXPECT_EQ(current.size(), 1) << "a title is part of the current item";
    EXPECT_EQ(controller.currentTitle(), QStringLiteral("Акт приёма-передачи.pdf"));
    EXPECT_EQ(controller.titleAt(1), QStringLiteral("6f32798d-a1b2-sunset.jpg")) << "no title: the file name";
    controller.setTitles({QString(), QStringLiteral("sunset.jpg")});
    EXPECT_EQ(controller.titleAt(0), QStringLiteral("op-act.pdf")) << "an empty title: the file name";
    EXPECT_EQ(controller.titleAt(1), QStringLiteral("sunset.jpg"));

    struct Case
    {
        qint64 bytes;
        const char *size;
    };
    // Sizes are in units of 1024 bytes, rounded to the nearest: 3540 / 1024 is 3.46 and gives 3,
    // 3584 / 1024 is exactly 3.5 and gives 4. Five MiB stay 5120 KB, with no step up to a larger
    // unit.
    const Case cases[] = {{3540, "3 KB"}, {3584, "4 KB"}, {0, "0 KB"}, {5 * 1024 * 1024, "5120 KB"}};
    for (const Case &c : cases) {
        const QUrl url = writeFile(dir, QStringLiteral("f%1.bin").arg(c.bytes), QByteArray(c.bytes, 'x'));
        EXPECT_EQ(QuickLookController::fileCard(url).value(QStringLiteral("size")).toString(),
            QLatin1String(c.size))
            << c.bytes;
    }
    // An absent key would pass as well as an empty string, since an invalid QVariant converts to
    // an empty one.
    EXPECT_EQ(QuickLookController::fileCard(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pdf"))))
                  .value(QStringLiteral("size"))
                  .toString(),
        QString())
        << "no file, no size";
}

TEST(QuickLook, quickPreviewGoesThroughTheEnvironmentsBinding)
{
    QQuickItem outer;
    QQuickItem inner;
    // The visual parent is what links the two: the binding is set on outer below and found from
    // inner.
    inner.setParentItem(&outer);
    // The default holds nothing and ignores writes.
    Environment::quickPreviewOf(&inner).setValue(file("a"));
    EXPECT_FALSE(Environment::quickPreviewOf(&inner).value());

    std::optional<QUrl> stored;
    Environment::setQuickPreview(&outer, ValueBinding<std::optional<QUrl>>::of(stored));
    QuickPreview preview(&inner);
    preview.setUrl(file("b"));
    EXPECT_EQ(stored, file("b"));
    EXPECT_EQ(preview.url(), file("b"));
    // An empty URL has to clear the optional; an optional holding an empty QUrl would still test
    // true.
    preview.setUrl(QUrl());
    EXPECT_FALSE(stored);
}
