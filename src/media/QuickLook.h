#pragma once

#include "core/Export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// The logic of a quick look over a list of files (QuickLook.qml draws it).
// Every setting of `selection` runs the presentation step, an equal value too:
// from empty to a URL it presents the preview; from a URL to a URL it reloads
// and moves to that item; to empty it changes nothing on screen. The
// preview opens at the selection's place in `items`, at 0 when it is not
// there. Closing the preview (dismissed()) clears the selection one turn of
// the main scheduler later. Only local files are shown. An item is titled by
// its entry in `titles` (same order as `items`), or by its file name when that
// entry is missing or empty. GUI thread.
class MIVORA_EXPORT QuickLookController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QUrl> items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QUrl selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(QUrl currentItem READ currentItem NOTIFY currentItemChanged)
    Q_PROPERTY(QStringList titles READ titles WRITE setTitles NOTIFY titlesChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentItemChanged)

public:
    // How an item is shown.
    enum class Viewer { image, video, audio, text, card, refused };
    Q_ENUM(Viewer)

    explicit QuickLookController(QObject *parent = nullptr);

    QList<QUrl> items() const { return m_items; }
    void setItems(const QList<QUrl> &items);
    // Empty for none.
    QUrl selection() const { return m_selection; }
    void setSelection(const QUrl &selection);
    bool isPresented() const { return m_isPresented; }
    int currentIndex() const { return m_currentIndex; }
    // The host's update: the items first, then the selection.
    Q_INVOKABLE void update(const QList<QUrl> &items, const QUrl &selection);
    // Paging inside the preview; clamped to the items.
    void setCurrentIndex(int index);

    // max(1, number of items).
    int count() const;
    // The item at `index`; with no items the selection, else an empty file URL.
    Q_INVOKABLE QUrl itemAt(int index) const;
    QUrl currentItem() const { return itemAt(m_currentIndex); }
    QStringList titles() const { return m_titles; }
    void setTitles(const QStringList &titles);
    // The title of the item at `index` (see titles).
    Q_INVOKABLE QString titleAt(int index) const;
    QString currentTitle() const { return titleAt(m_currentIndex); }
    // How often the preview has been asked to reload its data.
    int reloadCount() const { return m_reloads; }

    // The preview was closed by the user.
    Q_INVOKABLE void dismissed();

    // By MIME type: image, video, audio, plain text (any "text/" type), else
    // a card; anything but a local file is refused. Any thread.
    Q_INVOKABLE static mivora::QuickLookController::Viewer viewerFor(const QUrl &url);
    // The first MiB of a text file, as UTF-8 when it is valid UTF-8, else
    // Latin-1. Any thread.
    static QString readText(const QString &path);
    // readText on a worker; textLoaded(url, text) follows on the GUI thread.
    Q_INVOKABLE void loadText(const QUrl &url);
    // Whether a local file decodes as a picture (decoded on a worker, small);
    // pictureChecked(url, decodes) follows on the GUI thread.
    Q_INVOKABLE void checkPicture(const QUrl &url);
    // The size text (as the file rows write it, getSizeText in KB) and MIME
    // type's comment of a local file, for the card ("size", "type"); the card
    // shows the item's title as its name.
    Q_INVOKABLE static QVariantMap fileCard(const QUrl &url);

signals:
    void itemsChanged();
    void selectionChanged();
    void isPresentedChanged();
    void currentIndexChanged();
    void currentItemChanged();
    void titlesChanged();
    void reloaded();
    void textLoaded(const QUrl &url, const QString &text);
    void pictureChecked(const QUrl &url, bool decodes);

private:
    void refresh();

    QList<QUrl> m_items;
    QStringList m_titles;
    QUrl m_selection;
    bool m_isPresented = false;
    int m_currentIndex = 0;
    int m_reloads = 0;
};

} // namespace mivora
