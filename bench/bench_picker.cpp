// The photo picker over a large library: 3,000 generated 1600x1200 JPEGs.
// Prints "figure: value" lines: the library scan, how soon the first screen
// of thumbnails is ready, a standing scene's frames as the baseline, then the
// frames of a scripted flick through the grid (thumbnails decode on workers),
// the target figure last. Run under Xvfb with real GL, as the tests do.
#include "BenchSupport.h"
#include "support/FrameTiming.h"

#include "platform/picker/PhotoLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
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
    )").arg(folder).toUtf8();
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
        if (qstrcmp(item->metaObject()->className(), "QQuickImage") != 0 || !item->isVisible())
            continue;
        if (!view.intersects(item->mapRectToItem(grid, QRectF(0, 0, item->width(), item->height()))))
            continue;
        ++shown;
        if (item->property("status").toInt() == 1) // Image.Ready
            ++ready;
    }
    return {ready, shown};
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

    // The picker: opened on the first frame; the flick starts once the first
    // screen of thumbnails is ready and runs down and back up.
    QElapsedTimer sinceOpen;
    double firstThumbnailsMs = -1;
    std::vector<double> flickIntervals;
    QElapsedTimer frameClock;
    int flickFrames = 0;
    qreal direction = 1;
    const int flickTarget = 600;
    const FrameStats all = measureFrames(pickerScene(folder), size, 2000, [&](QQuickItem *root, int frame) {
        if (frame == 0) {
            root->property("controller").value<QObject *>()->setProperty("isPresented", true);
            sinceOpen.start();
            return;
        }
        if (flickFrames >= flickTarget)
            return;
        auto *sheet = root->property("sheet").value<QObject *>();
        auto *grid = sheet ? sheet->property("grid").value<QQuickItem *>() : nullptr;
        if (!grid)
            return;
        if (firstThumbnailsMs < 0) {
            const auto [ready, shown] = readyThumbnails(grid);
            if (shown > 0 && ready == shown)
                firstThumbnailsMs = static_cast<double>(sinceOpen.nsecsElapsed()) / 1e6;
            else
                return;
            frameClock.start();
            return;
        }
        flickIntervals.push_back(static_cast<double>(frameClock.nsecsElapsed()) / 1e6);
        frameClock.start();
        ++flickFrames;
        const qreal maxY = grid->property("contentHeight").toReal() - grid->height();
        qreal y = grid->property("contentY").toReal() + direction * 30;
        if (y > maxY || y < 0) {
            direction = -direction;
            y = qBound<qreal>(0, y, maxY);
        }
        grid->setProperty("contentY", y);
    });
    (void)all;
    figure("picker_first_thumbnails_ms", firstThumbnailsMs);
    figure("picker_frames", static_cast<double>(flickIntervals.size()));
    figure("picker_p50_frame_ms", percentile(flickIntervals, 50));
    figure("picker_max_frame_ms",
        flickIntervals.empty() ? 0 : *std::max_element(flickIntervals.begin(), flickIntervals.end()));
    figure("picker_p95_frame_ms", percentile(flickIntervals, 95));
    return 0;
}
