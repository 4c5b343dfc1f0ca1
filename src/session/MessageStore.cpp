/*
 * Keeps a chat's messages as a date-ordered list model in two parallel lists: the live rows, which
 * merges change in place, and a frozen value copy of each at the same index. Incoming messages
 * pass through merge(), which drops, folds or inserts them. Changes to held messages find their
 * rows by mid and end in rowChanged(), which renews the frozen copy before telling the views. Code
 * that adds, removes or reorders rows has to do so in both lists, or snapshot() and frozen() would
 * answer for the wrong message.
 */
#include "session/MessageStore.h"

#include "logging/SUILoggerService.h"
#include "model/ModifyOrDeleteEvent.h"
#include "session/Glyphs_p.h"
#include "session/LogMasking_p.h"
#include "session/MessageSnapshot.h"
#include "json/EncodableConveniences.h"
#include "json/JSON.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace mivora {

namespace {

// A record's JSON form as QML values.
template<class T> QVariant variantOf(const T &value)
{
    // A record that cannot be encoded becomes an invalid QVariant, so no exception escapes into
    // the view that asked for the role.
    try {
        return JSON(JSONEncoder().encodeToValue(value)).toVariant();
    } catch (...) {
        return {};
    }
}

QVariant dateVariant(const std::optional<QDateTime> &date)
{
    return date ? QVariant(*date) : QVariant();
}

// The message's dictionary text, its secrets masked.
QString describe(const ChatMessage &message)
{
    return dictionaryDescription(logmask::maskedObject(dictionary(message)));
}

std::optional<QString> postbackValue(const ChatMessage &message)
{
    return message.postback ? std::optional(message.postback->value) : std::nullopt;
}

std::optional<QString> postbackCaption(const ChatMessage &message)
{
    return message.postback ? std::optional(message.postback->caption) : std::nullopt;
}

// Whether `message` repeats `last` (absent counting as equal to absent). Its
// attachments must match too: two files sent with the same (empty) caption
// are two messages.
bool repeats(const ChatMessage &message, const ChatMessage &last)
{
    return message.text == last.text && postbackValue(message) == postbackValue(last)
        && postbackCaption(message) == postbackCaption(last) && message.attachments == last.attachments;
}

// Whether two events are of one kind and name (the same open event, for others).
bool sameEvent(const EventData &a, const EventData &b)
{
    return a.kind() == b.kind() && a.typeName() == b.typeName()
        && (a.kind() != EventData::Case::some || a == b);
}

// merge() exempts these from the repeated-text check: a user who sends "ok" twice in a row, under
// two mids, means two messages, and both get a row.
bool isOwnNewMessage(const ChatMessage &message)
{
    return message.type == MsgBound::inbound && message.status
        && message.status->kind() == MessageStatus::Case::sending;
}

} // namespace

MessageStore::MessageStore(QObject *parent)
    : QAbstractListModel(parent)
{ }

MessageStore::Message MessageStore::last() const
{
    return m_messages.isEmpty() ? nullptr : m_messages.at(m_messages.size() - 1);
}

MessageStore::Merged MessageStore::merge(const Message &message, Holding holding)
{
    // Only the last entry is compared, so a repeated text is kept once something different stands
    // between. The event test comes first and applies even to a message whose mid is already held.
    const Message previous = last();
    if (message->event && previous && previous->event && sameEvent(*message->event, *previous->event))
        return Merged::dropped;
    const bool known = m_messages.contains(message->mid);
    if (!known && message->text && !isOwnNewMessage(*message)) {
        if (previous && repeats(*message, *previous))
            return Merged::dropped;
    }
    if (!known) {
        insert(message, holding);
        return Merged::inserted;
    }
    const QList<qsizetype> rows = m_messages.indexesOf(message->mid);
    // The text costs more than the merge: made only when the log is read. The
    // received message is folded in, never held, so it no longer changes.
    sharedLoggerService().global->logLazily(LogLevel::info, [message, row = rows.last()] {
        return QStringLiteral("Found old message: ") + describe(*message) + QStringLiteral(" at index: ")
            + QString::number(row);
    });
    // The row numbers found above stay right, as the fold leaves each entry in its place. The
    // frozen copies are renewed only afterwards, or they would keep the old content.
    m_messages.update(message);
    for (const qsizetype row : rows)
        rowChanged(row);
    return Merged::updated;
}

qsizetype MessageStore::insert(const Message &message, Holding holding)
{
    // After the last entry that is not later than the message: steps doubling
    // back from the end, then a binary search between the last two probes.
    const QList<Message> &items = m_messages.items();
    // With rows dated 1 to 10 and a message dated 7, the probes hit index 9 (dated 10, later), 7
    // (dated 8, later) and 3 (dated 4, not later), which leaves indexes 4 to 6 for the binary
    // search and gives row 7. A message newer than all the rows stops at the first probe with an
    // empty range, so it lands at the end.
    qsizetype later = items.size(); // the entries from here on are later
    qsizetype notLater = 0; // the entries before here are not
    for (qsizetype step = 1;; step *= 2) {
        const qsizetype probe = later - step;
        if (probe < 0)
            break;
        if (!(message->date < items[probe]->date)) {
            notLater = probe + 1;
            break;
        }
        later = probe;
    }
    const qsizetype row = std::upper_bound(items.begin() + notLater, items.begin() + later, message,
                              [](const Message &a, const Message &b) { return a->date < b->date; })
        - items.begin();
    // One copy either way: the frozen one, or the row itself.
    Message entry = holding == Holding::frozen ? valueCopy(*message) : message;
    // Row and frozen copy must be separate objects: later merges change the row in place while a
    // snapshot may still be read on another thread.
    Message frozen = holding == Holding::frozen ? message : valueCopy(*message);
    beginInsertRows({}, int(row), int(row));
    m_messages.insert(row, std::move(entry));
    m_frozen.insert(row, std::move(frozen));
    endInsertRows();
    Q_EMIT countChanged();
    return row;
}

bool MessageStore::markSent(const QString &mid)
{
    const QList<qsizetype> rows = m_messages.indexesOf(mid);
    if (rows.isEmpty())
        return false;
    const Message &entry = m_messages.at(rows.last());
    entry->status = MessageStatus(MessageStatus::Case::sent);
    rowChanged(rows.last());
    // rowChanged() has just put a copy with the new status here. The lambda holds that copy
    // instead of the live row, so the text shows the message as it was accepted even if it is
    // built later.
    sharedLoggerService().ui->logLazily(LogLevel::success,
        [row = m_frozen.at(rows.last())] { return glyphs::of(0x100FCB) + QStringLiteral(": ") + describe(*row); });
    return true;
}

bool MessageStore::applyEdit(const ModifyOrDeleteEvent &edit)
{
    const QList<qsizetype> rows = m_messages.indexesOf(edit.mId);
    if (rows.isEmpty())
        return false;
    if (!edit.toUpdate) {
        remove(edit.mId);
        return true;
    }
    const std::shared_ptr<ChatMessage> body = edit.toUpdate->toChatMessage(QDateTime::currentDateTimeUtc());
    m_messages.at(rows.last())->update(*body);
    rowChanged(rows.last());
    return true;
}

qsizetype MessageStore::remove(const QString &mid)
{
    const QList<qsizetype> rows = m_messages.indexesOf(mid);
    if (rows.isEmpty())
        return 0;
    // Each row goes on its own, from the last, so the earlier rows keep their numbers.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        // A mid at rows 2 and 5 goes from 5 first, then 2; the other way round, the second number
        // would point one row too far.
        beginRemoveRows({}, int(*row), int(*row));
        m_messages.setValue(*row, std::nullopt);
        m_frozen.removeAt(*row);
        endRemoveRows();
    }
    Q_EMIT countChanged();
    return rows.size();
}

// Needed after a holder alters a shared message: until this runs, the frozen copy, and so any
// snapshot, keeps the old content. An unknown mid does nothing.
void MessageStore::changed(const QString &mid)
{
    for (const qsizetype row : m_messages.indexesOf(mid))
        rowChanged(row);
}

void MessageStore::reset(QList<Message> messages, std::optional<QList<Message>> frozen)
{
    // A frozen list of another length cannot be paired with the messages by index, so it is
    // discarded and copies are made here.
    if (!frozen || frozen->size() != messages.size())
        frozen = valueCopies(messages);
    const auto earlier = [&](qsizetype a, qsizetype b) { return messages.at(a)->date < messages.at(b)->date; };
    // Sorting indexes rather than messages lets one order serve both lists: dates 3, 1, 2 give the
    // order 1, 2, 0. The stable sort leaves equal dates as they came.
    std::vector<qsizetype> order(std::size_t(messages.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (!std::is_sorted(order.cbegin(), order.cend(), earlier)) {
        // Both lists in the same date order.
        std::stable_sort(order.begin(), order.end(), earlier);
        QList<Message> sorted;
        QList<Message> sortedFrozen;
        sorted.reserve(messages.size());
        sortedFrozen.reserve(messages.size());
        for (const qsizetype i : order) {
            sorted.append(messages.at(i));
            sortedFrozen.append(frozen->at(i));
        }
        messages = std::move(sorted);
        frozen = std::move(sortedFrozen);
    }
    const bool countChanges = messages.size() != m_messages.size();
    beginResetModel();
    m_messages.assign(std::move(messages));
    m_frozen = std::move(*frozen);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void MessageStore::reset(MessageList<Message> messages, QList<Message> frozen)
{
    const QList<Message> &items = messages.items();
    const bool sorted = std::is_sorted(
        items.cbegin(), items.cend(), [](const Message &a, const Message &b) { return a->date < b->date; });
    if (!sorted || frozen.size() != items.size())
        return reset(items, std::move(frozen));
    // items refers into messages, so its size must be read before the move below.
    const bool countChanges = items.size() != m_messages.size();
    beginResetModel();
    m_messages = std::move(messages);
    m_frozen = std::move(frozen);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

std::pair<MessageList<MessageStore::Message>, QList<MessageStore::Message>> MessageStore::takeAll()
{
    const bool countChanges = !m_messages.isEmpty();
    beginResetModel();
    // exchange() empties both members inside the reset and moves the old lists out, so no row is
    // freed here and the rows live on with the caller.
    std::pair taken(std::exchange(m_messages, {}), std::exchange(m_frozen, {}));
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
    return taken;
}

std::shared_ptr<const ChatMessage> MessageStore::frozen(const QString &mid) const
{
    const QList<qsizetype> rows = m_messages.indexesOf(mid);
    return rows.isEmpty() ? nullptr : m_frozen.at(rows.last());
}

int MessageStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessageStore::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatMessage &message = *m_messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        // Absent text gives an invalid QVariant, not an empty string, so a delegate can tell the
        // two apart.
        return message.text ? QVariant(*message.text) : QVariant();
    case MidRole:
        return message.mid;
    case OriginatorRole:
        return message.originator ? variantOf(*message.originator) : QVariant();
    case PostbackRole:
        return message.postback ? variantOf(message.postback) : QVariant();
    case ReceiverIdRole:
        return message.receiverId ? QVariant(*message.receiverId) : QVariant();
    case TypeRole:
        return toString(message.type);
    case ButtonsRole:
        return message.buttons ? variantOf(*message.buttons) : QVariant();
    case AttachmentsRole:
        return variantOf(message.attachments);
    case StatusRole:
        return message.status ? QVariant(message.status->rawValue()) : QVariant();
    case DateRole:
        return message.date;
    case TimeRole:
        return message.time();
    case TriggerRedrawRole:
        return message.triggerRedraw;
    case ChangedStatusAtRole:
        return dateVariant(message.changedStatusAt);
    case EventRole:
        return message.event ? variantOf(*message.event) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageStore::roleNames() const
{
    // These replace the base class's names, so delegates reach the text as "text", not as
    // "display".
    return {
        {MidRole, "mid"},
        {TextRole, "text"},
        {OriginatorRole, "originator"},
        {PostbackRole, "postback"},
        {ReceiverIdRole, "receiverId"},
        {TypeRole, "type"},
        {ButtonsRole, "buttons"},
        {AttachmentsRole, "attachments"},
        {StatusRole, "status"},
        {DateRole, "date"},
        {TimeRole, "time"},
        {TriggerRedrawRole, "triggerRedraw"},
        {ChangedStatusAtRole, "changedStatusAt"},
        {EventRole, "event"},
    };
}

void MessageStore::rowChanged(qsizetype row)
{
    // The old copy is replaced, not altered: an earlier snapshot may still share it, and this
    // write then detaches the list from that snapshot. The signal below names no roles, which
    // tells the views to refresh them all.
    m_frozen[row] = valueCopy(*m_messages.at(row));
    const QModelIndex at = index(int(row));
    Q_EMIT dataChanged(at, at);
}

} // namespace mivora

#include "moc_MessageStore.cpp"
