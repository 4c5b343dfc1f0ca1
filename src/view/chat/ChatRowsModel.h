#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"
#include "session/MessageStore.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <optional>

namespace mivora {

// The chat screen's rows over a MessageStore: the store's roles, plus what each
// row draws around its message:
// - `pre`/`next`: the grouping neighbours, the adjacent messages of the same
//   direction that carry no event; none at all for the first and the last row;
// - `showDayChip`/`dayText`: a chip on row 0 and where the calendar day differs
//   from `pre`'s (local time);
// - `hidden`: the bubble repeats `pre`'s postback (same service, direction and
//   postback value) and draws nothing; never for a row with an event;
// - `showButtons`: the row has buttons and is the newest of its direction;
// - `eventKind`: "" (no event), "debug", "rate", "form", "system" or "status",
//   with `statusText` the status row's text (also for system events);
// - `mayHoldStop`: false for a row that shows no control (a text message
//   without buttons or attachments that did not fail, a status row), which
//   keyboard navigation passes over without making it.
// Each is computed when read, from the row's neighbours and the index of the
// newest row of each direction, so a change costs O(1) rows: an insertion or
// removal reports dataChanged only for the rows whose roles changed (among those
// the view has read), with those roles. The store's resets (initial load,
// clearCache) reset this model; a reset reads only each message's direction.
// GUI thread.
class MIVORA_EXPORT ChatRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatScreenController")

public:
    enum Role {
        MessageRole = MessageStore::EventRole + 100,
        PreRole,
        NextRole,
        ShowDayChipRole,
        DayTextRole,
        HiddenRole,
        ShowButtonsRole,
        EventKindRole,
        StatusTextRole,
        MayHoldStopRole,
    };

    explicit ChatRowsModel(MessageStore *source, QObject *parent = nullptr);

    MessageStore *source() const { return m_source; }

    // The chip text of a date: its long date in the current locale, local time.
    static QString dayText(const QDateTime &date);
    // The row of the last entry with `mid`, or -1.
    Q_INVOKABLE int rowOf(const QString &mid) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // What the rows around a message show; compared to tell what changed.
    struct Derived
    {
        const ChatMessage *pre = nullptr;
        const ChatMessage *next = nullptr;
        bool dayChip = false;
        bool hidden = false;
        bool buttons = false;
    };
    // What a row keeps of its message: its direction (to tell a change of it),
    // and its derived roles as the view last saw them: none until the view
    // first reads them, so that a reset derives nothing for rows never shown.
    struct Row
    {
        MsgBound type = MsgBound::general;
        std::optional<Derived> reported;
    };

    const MessageStore::Message &messageAt(qsizetype row) const;
    static QString eventKindOf(const ChatMessage &message);
    static QString statusTextOf(const ChatMessage &message);
    static bool mayHoldStop(const ChatMessage &message);
    Derived derive(qsizetype row) const;
    qsizetype lastOf(MsgBound type) const { return m_last[std::size_t(type)]; }
    qsizetype scanLast(MsgBound type, qsizetype from) const;
    void rebuild();
    // Reports the rows among `candidates` whose derived roles changed.
    void report(QList<qsizetype> candidates);

    void sourceAboutToInsert(const QModelIndex &parent, int first, int last);
    void sourceInserted(const QModelIndex &parent, int first, int last);
    void sourceAboutToRemove(const QModelIndex &parent, int first, int last);
    void sourceRemoved(const QModelIndex &parent, int first, int last);
    void sourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    QPointer<MessageStore> m_source;
    // Mutable: a first read records what the view was given.
    mutable QList<Row> m_rows;
    // The newest row of each direction (by MsgBound), -1 for none.
    std::array<qsizetype, 3> m_last {-1, -1, -1};
};

} // namespace mivora
