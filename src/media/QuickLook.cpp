/*
 * Keeps the state behind a file preview and does the file work that its viewers need. Selection
 * changes drive the rest: setSelection() decides whether to present, and refresh() then announces
 * a reload and moves the index to the selected item. The current item and title are not stored but
 * worked out from the items, titles, selection and index. Text loading and picture checks run on
 * pool workers that touch no member; their answers are queued to the application object, together
 * with the URL they belong to.
 */
#include "media/QuickLook.h"

#include "attachments/DataUnits.h"
#include "ui/Images.h"
#include "ui/MainScheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>

namespace mivora {

namespace {
constexpr qint64 textPreviewLimit = 1024 * 1024;
// A picture is checked at most this many pixels across (a JPEG decodes at an eighth).
constexpr int checkedSide = 256;
// The largest bitmap a check may make, in MiB; less when the process's limit,
// which the viewer's Image reads under, is lower.
constexpr int checkCapMiB = 256;
} // namespace

QuickLookController::QuickLookController(QObject *parent)
    : QObject(parent)
{
    // currentItem and currentTitle are computed from these four inputs, so a change of one must
    // announce both; a single update can therefore emit currentItemChanged several times.
    for (auto change : {&QuickLookController::itemsChanged, &QuickLookController::selectionChanged,
             &QuickLookController::currentIndexChanged, &QuickLookController::titlesChanged})
        connect(this, change, this, &QuickLookController::currentItemChanged);
}

void QuickLookController::setItems(const QList<QUrl> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
}

void QuickLookController::setTitles(const QStringList &titles)
{
    if (titles == m_titles)
        return;
    m_titles = titles;
    emit titlesChanged();
}

QString QuickLookController::titleAt(int index) const
{
    // value() gives an empty string past the end, so a titles list shorter than the items falls
    // back to file names.
    const QString title = m_titles.value(index);
    return title.isEmpty() ? itemAt(index).fileName() : title;
}

void QuickLookController::setSelection(const QUrl &selection)
{
    const QUrl previous = m_selection;
    if (selection != previous) {
        m_selection = selection;
        emit selectionChanged();
    }
    // The flag must be set before refresh(), which does nothing while the preview is not
    // presented.
    if (previous.isEmpty() && !selection.isEmpty()) {
        m_isPresented = true;
        emit isPresentedChanged();
        refresh();
    } else if (!previous.isEmpty() && !selection.isEmpty()) {
        refresh();
    }
}

void QuickLookController::update(const QList<QUrl> &items, const QUrl &selection)
{
    // Items go first because refresh() looks the selection up in them: selecting b with new items
    // [a, b] gives index 1, while a list still without b would give 0.
    setItems(items);
    setSelection(selection);
}

void QuickLookController::refresh()
{
    if (m_isPresented) {
        ++m_reloads;
        emit reloaded();
    }
    const qsizetype at = m_selection.isEmpty() ? -1 : m_items.indexOf(m_selection);
    if (m_isPresented)
        setCurrentIndex(at < 0 ? 0 : static_cast<int>(at));
}

void QuickLookController::setCurrentIndex(int index)
{
    // count() is at least 1, so the upper bound never drops below 0, even with no items; with
    // three items, index 7 becomes 2.
    const int clamped = qBound(0, index, count() - 1);
    if (clamped == m_currentIndex)
        return;
    m_currentIndex = clamped;
    emit currentIndexChanged();
}

int QuickLookController::count() const
{
    return qMax(1, static_cast<int>(m_items.size()));
}

QUrl QuickLookController::itemAt(int index) const
{
    if (!m_items.isEmpty())
        return m_items.value(index);
    if (!m_selection.isEmpty())
        return m_selection;
    // A file URL without a path, which viewerFor() answers with refused.
    QUrl emptyFile;
    emptyFile.setScheme(QStringLiteral("file"));
    return emptyFile;
}

void QuickLookController::dismissed()
{
    if (!m_isPresented)
        return;
    m_isPresented = false;
    emit isPresentedChanged();
    // By the time this runs isPresented is already false, so clearing the selection emits
    // selectionChanged but no second isPresentedChanged.
    MainScheduler::shared().schedule(
        MainScheduler::Clock(0), [this] { setSelection(QUrl()); }, this);
}

QuickLookController::Viewer QuickLookController::viewerFor(const QUrl &url)
{
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return Viewer::refused;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
    const QString name = type.name();
    // Must come before the plain text test: SVG, for one, is an image type that also inherits
    // text/plain through XML.
    if (name.startsWith(QLatin1String("image/")))
        return Viewer::image;
    if (name.startsWith(QLatin1String("video/")))
        return Viewer::video;
    if (name.startsWith(QLatin1String("audio/")))
        return Viewer::audio;
    if (type.inherits(QStringLiteral("text/plain")))
        return Viewer::text;
    return Viewer::card;
}

QString QuickLookController::readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(textPreviewLimit);
    // Stateless makes an incomplete sequence at the end count as an error instead of being held
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // A character cut at the limit is no reason to give up UTF-8.
    if (!utf8.hasError())
        return text;
    // A UTF-8 character has at most four bytes, so a cut one leaves at most three to drop. With
    // two bytes of a three-byte character at the end, cut 1 still fails and cut 2 decodes. Shorter
    // files skip this, as nothing was cut.
    for (int cut = 1; cut < 4 && bytes.size() == textPreviewLimit; ++cut) {
        QStringDecoder shorter(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = shorter.decode(bytes.left(bytes.size() - cut));
        if (!shorter.hasError())
            return text;
    }
    // Latin-1 maps every byte to a character, so this last resort cannot fail.
    return QString::fromLatin1(bytes);
}

void QuickLookController::loadText(const QUrl &url)
{
    // A refused URL gets no textLoaded at all, whereas checkPicture() answers false for one that
    // is not local.
    if (viewerFor(url) == Viewer::refused)
        return;
    // The controller may be gone before the worker ends, so the QPointer is tested only on the GUI
    // thread, just before the emit.
    QThreadPool::globalInstance()->start([self = QPointer<QuickLookController>(this), url] {
        const QString text = readText(url.toLocalFile());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, url, text] {
                if (self)
                    emit self->textLoaded(url, text);
            },
            Qt::QueuedConnection);
    });
}

void QuickLookController::checkPicture(const QUrl &url)
{
    QThreadPool::globalInstance()->start([self = QPointer<QuickLookController>(this), url] {
        bool decodes = false;
        if (url.isLocalFile()) {
            QImageReader reader(url.toLocalFile());
            const QSize full = reader.size();
            const QSize box(checkedSide, checkedSide);
            // 4000x3000 becomes 256x192; 10000x10 would become 256x0, which expandedTo() lifts to
            // 256x1.
            const QSize scaled = full.isValid() && (full.width() > checkedSide || full.height() > checkedSide)
                ? full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                : QSize();
            const int limit = QImageReader::allocationLimit();
            // An allocation limit of 0 means unlimited in Qt, so it must not enter qMin: 128 gives
            // 128, while 0 and 512 give 256.
            const int cap = limit > 0 ? qMin(limit, checkCapMiB) : checkCapMiB;
            decodes = !images::readScaled(reader, scaled, cap).isNull();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, url, decodes] {
                if (self)
                    emit self->pictureChecked(url, decodes);
            },
            Qt::QueuedConnection);
    });
}

QVariantMap QuickLookController::fileCard(const QUrl &url)
{
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return {{QStringLiteral("size"), QString()}, {QStringLiteral("type"), QString()}};
    const QFileInfo info(url.toLocalFile());
    // Both keys are present in every case; a folder or missing file has an empty size.
    return {
        {QStringLiteral("size"),
            info.isFile() ? getSizeText(quint64(info.size()), DataUnits::kilobyte) : QString()},
        {QStringLiteral("type"), QMimeDatabase().mimeTypeForFile(info).comment()},
    };
}

} // namespace mivora

#include "moc_QuickLook.cpp"
