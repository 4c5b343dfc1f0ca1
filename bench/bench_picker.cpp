// The photo picker over a large library: 3,000 generated 1600x1200 JPEGs.
// Prints "figure: value" lines: the library scan, a standing scene's frames,
// then, for the picker and for the reference in turn (the first argument: how
// many pairs, 3), how soon the first screen of thumbnails is ready and the
// frames of a scripted flick through the grid once it is (thumbnails decode
// on workers). The reference is the grid a Qt developer would write without
// the library: a plain GridView of the same rectangle and cells over the same
// files, one asynchronous Image per cell decoded at the cell's size (not
// cached, as the picker's cells are not, so no run feeds the next one). The
// target figure last: the picker's p95 flick frame over the plain grid's (at
// most 1.5). Run under Xvfb with real GL, as the tests do.
#include "BenchSupport.h"
#include "support/FrameTiming.h"
#include "support/Reference.h"

#include "platform/picker/PhotoLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>

using namespace mivora;
using namespace mivora::bench;

namespace {

constexpr int photoCount = 3000;

void generateLibrary(const QString &folder)
{
    std::vector<int> indexes(photoCount);
    std::iota(indexes.begin(), indexes.end(), 0);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QtConcurrent::blockingMap(indexes, [&](int i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1600, 1200);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 160));
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        image.save(path, "JPEG", 85);
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(start.addSecs(-i), QFileDevice::FileModificationTime);
    });
}

QByteArray pickerScene(const QString &folder)
{
    return QStringLiteral(R"(
        import QtQuick
        import MivoraChat
        Item {
            id: root
            property alias controller: picker
            property alias sheet: sheet
            PhotoPickerController {
                id: picker
                maxSelectionCount: 0
                libraryRoots: ["%1"]
            }
            PhotoPickerSheet { id: sheet; parent: root; controller: picker }
        }
    )")
        .arg(folder)
        .toUtf8();
}

// The thumbnails of the grid's cells that are ready, of those on screen.
std::pair<int, int> readyThumbnails(QQuickItem *grid)
{
    int ready = 0;
    int shown = 0;
    const QRectF view(0, 0, grid->width(), grid->height());
    std::vector<QQuickItem *> items {grid};
    for (std::size_t i = 0; i < items.size(); ++i) {
        QQuickItem *item = items[i];
        const QList<QQuickItem *> children = item->childItems();
        items.insert(items.end(), children.begin(), children.end());
        if (!item->inherits("QQuickImage") || !item->isVisible())
            continue;
        if (!view.intersects(item->mapRectToItem(grid, QRectF(0, 0, item->width(), item->height()))))
            continue;
        ++shown;
        if (item->property("status").toInt() == 1) // Image.Ready
            ++ready;
    }
    return {ready, shown};
}

// The plain grid: the picker grid's rectangle in the window and its cells.
QByteArray plainGrid(const QRectF &rect, qreal cellWidth, qreal cellHeight, qreal cell)
{
    return QStringLiteral(R"(
        import QtQuick
        Item {
            property alias model: grid.model
            GridView {
                id: grid
                objectName: "photoGrid"
                x: %1
                y: %2
                width: %3
                height: %4
                clip: true
                cellWidth: %5
                cellHeight: %6
                boundsBehavior: Flickable.StopAtBounds
                delegate: Image {
                    required property string display
                    width: %7
                    height: %7
                    source: display
                    sourceSize: Qt.size(%7, %7)
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    cache: false
                }
            }
        }
    )")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(cellWidth)
        .arg(cellHeight)
        .arg(cell)
        .toUtf8();
}

struct Flick
{
    double firstThumbnailsMs = -1; // from the first frame
    std::vector<double> intervals; // of the flick's frames
};

// Shows `qml` and, once the grid `gridOf(root, frame)` gives (from the first
// frame on) has its first screen of thumbnails ready, flicks it 30 px a frame
// down and back up (600 frames), timing the frames.
Flick flick(
    const QByteArray &qml, QSize size, const std::function<QQuickItem *(QQuickItem *root, int frame)> &gridOf)
{
    constexpr int flickTarget = 600;
    Flick result;
    QElapsedTimer sinceOpen;
    QElapsedTimer frameClock;
    qreal direction = 1;
    FrameOptions options;
    options.finished = [&] { return static_cast<int>(result.intervals.size()) >= flickTarget; };
    measureFrames(
        qml, size, 2000,
        [&](QQuickItem *root, int frame) {
            if (frame == 0)
                sinceOpen.start();
            QQuickItem *grid = gridOf(root, frame);
            if (!grid || static_cast<int>(result.intervals.size()) >= flickTarget)
                return;
            if (result.firstThumbnailsMs < 0) {
                const auto [ready, shown] = readyThumbnails(grid);
                if (shown == 0 || ready < shown)
                    return;
                result.firstThumbnailsMs = static_cast<double>(sinceOpen.nsecsElapsed()) / 1e6;
                frameClock.start();
                return;
            }
            result.intervals.push_back(static_cast<double>(frameClock.nsecsElapsed()) / 1e6);
            frameClock.start();
            const qreal maxY = grid->property("contentHeight").toReal() - grid->height();
            qreal y = grid->property("contentY").toReal() + direction * 30;
            if (y > maxY || y < 0) {
                direction = -direction;
                y = qBound<qreal>(0, y, maxY);
            }
            grid->setProperty("contentY", y);
        },
        options);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QSize size(390, 844);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    QDir().mkpath(folder);
    const double generated = timeMs([&] { generateLibrary(folder); });
    figure("generate_ms", generated);
    figure("scan_ms", bestMs(3, [&] { (void)PhotoLibrary({folder}).scan(); }));

    // Baseline: a standing scene of the same size.
    printFrameStats("standing", measureFrames("import QtQuick\nRectangle { color: \"white\" }", size, 300));

    // The picker's grid: the rectangle and the cells the reference takes (as
    // they stand at the end of a run, the sheet settled).
    QRectF gridRect;
    qreal cellWidth = 0;
    qreal cellHeight = 0;
    qreal cell = 0;
    const auto picker = [&](QQuickItem *root, int frame) -> QQuickItem * {
        if (frame == 0) {
            root->property("controller").value<QObject *>()->setProperty("isPresented", true);
            return nullptr;
        }
        auto *sheet = root->property("sheet").value<QObject *>();
        auto *grid = sheet ? sheet->property("grid").value<QQuickItem *>() : nullptr;
        if (grid) {
            gridRect = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
            cellWidth = grid->property("cellWidth").toReal();
            cellHeight = grid->property("cellHeight").toReal();
            cell = sheet->property("cell").toReal();
        }
        return grid;
    };
    QStringList files;
    for (const PhotoAsset &asset : PhotoLibrary({folder}).scan())
        files << QUrl::fromLocalFile(asset.filePath).toString();
    QStringListModel plainFiles(files);

    std::vector<Flick> ours;
    std::vector<Flick> plain;
    alternate(
        pairsArgument(), [&] { ours.push_back(flick(pickerScene(folder), size, picker)); },
        [&] {
            // The picker went first: its grid's rectangle and cells are known. The
            // grid gets its files on the first frame, as the picker opens on it.
            plain.push_back(flick(plainGrid(gridRect, cellWidth, cellHeight, cell), size,
                [&plainFiles](QQuickItem *root, int frame) {
                    if (frame == 0)
                        root->setProperty("model", QVariant::fromValue<QObject *>(&plainFiles));
                    return root->findChild<QQuickItem *>(QStringLiteral("photoGrid"));
                }));
        });
    const auto firstThumbnails = [](const std::vector<Flick> &runs) {
        std::vector<double> values;
        for (const Flick &run : runs)
            values.push_back(run.firstThumbnailsMs);
        return median(values);
    };
    const auto frames = [](const std::vector<Flick> &runs) {
        std::vector<FrameStats> stats;
        for (const Flick &run : runs)
            stats.push_back(frameStats(run.intervals));
        return stats;
    };
    figure("picker_first_thumbnails_ms", firstThumbnails(ours));
    figure("picker_plain_grid_first_thumbnails_ms", firstThumbnails(plain));
    printFrameComparison("picker", frames(ours), "picker_plain_grid", frames(plain), "picker_p95_ratio");
    return 0;
}
