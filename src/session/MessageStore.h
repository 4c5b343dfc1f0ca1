#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"
#include "model/MessageList.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace mivora {

class ModifyOrDeleteEvent;

// The message list of one chat, in date order, as a list model for the chat
// screen: one row per message, the roles named after the record's fields.
// Rows are inserted, removed and changed one by one (delegates bind by `mid`);
// only reset() resets the model. The list is kept sorted as messages come in,
// so nothing ever sorts it whole.
//
// The messages are shared objects: a merge changes the held one in place and
// the row reports it. Beside each row the store keeps a frozen copy of it
// (refreshed whenever the row changes or is reported changed, never changed
// itself), so that a snapshot for a writer on another thread costs nothing on
// the GUI thread: the frozen rows are shared, and only the list of them is
// copied, on its next change. GUI thread only.
class MIVORA_EXPORT MessageStore : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Message = std::shared_ptr<ChatMessage>;

    enum Role {
        MidRole = Qt::UserRole + 1,
        TextRole,
        OriginatorRole,
        PostbackRole,
        ReceiverIdRole,
        TypeRole,
        ButtonsRole,
        AttachmentsRole,
        StatusRole,
        DateRole,
        TimeRole,
        TriggerRedrawRole,
        ChangedStatusAtRole,
        EventRole,
    };

    // What merge() did with a message.
    enum class Merged {
        dropped, // a repeat of the last entry
        updated, // folded into the entries with its mid
        inserted, // a new row at its place by date
    };

    // How a new row holds the message it is made of.
    enum class Holding {
        // The object is the row: its holder may change it in place and report it (changed()).
        shared,
        // The object never changes again (a received message, which log lines read
        // too): it is kept as the row's frozen copy, and the row is a copy of it.
        frozen,
    };

    explicit MessageStore(QObject *parent = nullptr);

    const MessageList<Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    // The last entry (the latest by date), or null.
    Message last() const;

    // Folds one message into the list:
    // - a message with an event of the kind and name of the last entry's event is
    //   dropped as a repeat;
    // - a message with text whose mid no entry holds, that is not the user's own
    //   new message (inbound, sending), and whose text, postback value and
    //   postback caption equal the last entry's, is dropped as a repeat;
    // - a message whose mid entries hold is folded into each of them
    //   (ChatMessage::update; each keeps its place and date), logged as "Found
    //   old message: " with the index of the last one;
    // - any other message becomes a row of its own (insert()).
    Merged merge(const Message &message, Holding holding = Holding::shared);

    // Inserts at the message's place by date: after every entry that is not
    // later, so equal dates keep their order of arrival. The search runs from
    // the end, where new messages land. Returns the row.
    qsizetype insert(const Message &message, Holding holding = Holding::shared);
    // The acceptance of `mid`: the last entry with it becomes sent (logged).
    // Returns false when no entry has the mid.
    bool markSent(const QString &mid);
    // A server edit or deletion: without a new body every entry with the mid
    // goes; with one, the last entry with the mid takes it (keeping its date).
    // Returns false when no entry has the mid (then nothing changes).
    bool applyEdit(const ModifyOrDeleteEvent &edit);
    // Removes every entry with `mid`; returns how many went.
    qsizetype remove(const QString &mid);
    // Reports an in-place change of the entries with `mid` to the views.
    void changed(const QString &mid);
    // Replaces the whole list (a model reset); sorted by date on the way in.
    // `frozen`, when given, holds value copies of `messages` in the same order
    // (made off the GUI thread); otherwise they are made here.
    void reset(QList<Message> messages, std::optional<QList<Message>> frozen = std::nullopt);
    // The same with the list's index made off the GUI thread: taken as it is
    // when its rows are those of `frozen` in date order.
    void reset(MessageList<Message> messages, QList<Message> frozen);

    // Empties the list (a model reset) and hands its rows and their frozen
    // copies to the caller, to be freed where it likes: a long list freed on
    // another thread holds the GUI thread no longer than this call.
    std::pair<MessageList<Message>, QList<Message>> takeAll();

    // Value copies of every message in list order, for a writer on another
    // thread: later merges never reach them, and nothing changes them. O(1).
    QList<Message> snapshot() const { return m_frozen; }
    // The frozen copy of the last row with `mid`, or null.
    std::shared_ptr<const ChatMessage> frozen(const QString &mid) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void rowChanged(qsizetype row);

    MessageList<Message> m_messages;
    // A value copy of each row, in row order.
    QList<Message> m_frozen;
};

} // namespace mivora
