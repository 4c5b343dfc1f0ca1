/*
 * Presents a message store as rows numbered exactly like the store's, adding roles that depend on
 * a row's neighbours and on the newest row of its direction. The store's signals drive it: each
 * about-to signal opens a begin call, and the matching handler brings m_rows and m_last up to date
 * before the end call, because views may read as soon as that returns. derive() computes the
 * neighbour roles from this state on demand, and data() records the first result a view was given.
 * After a change, report() derives a few candidate rows again and announces the roles that differ
 * from that record.
 */
#include "view/chat/ChatRowsModel.h"

#include "core/Dates.h"
#include "model/DebugSocketEvent.h"
#include "model/Form.h"
#include "model/Rating.h"
#include "model/SEvent.h"
#include "model/SocketChatEvent.h"
#include "view/chat/bubble/BubbleModels.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace mivora {

namespace {

std::optional<OriginatorServiceType> serviceOfMessage(const ChatMessage &message)
{
    // A message without an originator and one whose originator has no service give the same empty
    // result, so repeatsPostback() counts them as the same service.
    return message.originator ? message.originator->service : std::nullopt;
}

// A grouping neighbour: same direction, no event.
bool groupsWith(const ChatMessage &other, const ChatMessage &message)
{
    return other.type == message.type && !other.event;
}

// The message repeats its neighbour's postback.
bool repeatsPostback(const ChatMessage &pre, const ChatMessage &message)
{
    // Both messages must carry a postback: two without one are not repeats, however alike they are
    // otherwise.
    return serviceOfMessage(pre) == serviceOfMessage(message) && pre.type == message.type && pre.postback
        && message.postback && pre.postback->value == message.postback->value;
}

// Without a neighbour this gives an empty ChatMessageRef, not an invalid QVariant, so pre and next
// keep one type for the delegates. The pointer only decides which; what is wrapped is the store's
// own handle.
QVariant refOf(const ChatMessage *message, const MessageStore::Message &held)
{
    return message ? QVariant::fromValue(ChatMessageRef(held)) : QVariant::fromValue(ChatMessageRef());
}

} // namespace

ChatRowsModel::ChatRowsModel(MessageStore *source, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source)
{
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &ChatRowsModel::sourceAboutToInsert);
    connect(source, &QAbstractItemModel::rowsInserted, this, &ChatRowsModel::sourceInserted);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ChatRowsModel::sourceAboutToRemove);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &ChatRowsModel::sourceRemoved);
    connect(source, &QAbstractItemModel::dataChanged, this, &ChatRowsModel::sourceChanged);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The rebuild has to sit between the store's reset and endResetModel(), since views ask for
    // the row count and data again when the reset ends.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        rebuild();
        endResetModel();
    });
    // Takes in the messages the store already holds; the signals tell only of later changes.
    rebuild();
}

QString ChatRowsModel::dayText(const QDateTime &date)
{
    // The long date without the weekday ("3 March 2026", "3 марта 2026 г.").
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Matches three or four d's at either end with the commas and spaces beside them, so the day
    // number (d or dd) stays. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("^\\s*dddd?[,\\s]*|[,\\s]*dddd?\\s*$"));
    format.remove(weekday);
    return locale.toString(date.toLocalTime().date(), format);
}

int ChatRowsModel::rowOf(const QString &mid) const
{
    const QList<qsizetype> rows = m_source->messages().indexesOf(mid);
    return rows.isEmpty() ? -1 : int(rows.last());
}

// Rows need no translation, as both lists share their numbering. The reference points into the
// store's list, so do not keep it across a change of the store.
const MessageStore::Message &ChatRowsModel::messageAt(qsizetype row) const
{
    return m_source->messages().at(row);
}

QString ChatRowsModel::eventKindOf(const ChatMessage &message)
{
    const std::optional<EventData> &event = message.event;
    if (!event)
        return {};
    if (event->event<DebugSocketEvent>())
        return QStringLiteral("debug");
    if (event->event<RateEventData>())
        return QStringLiteral("rate");
    if (event->event<FormEventData>())
        return QStringLiteral("form");
    // An event that is none of the kinds tested above counts as a status row, so a new event type
    // lands there until it gets a test of its own.
    return event->event<SocketChatEvent>() ? QStringLiteral("system") : QStringLiteral("status");
}

QString ChatRowsModel::statusTextOf(const ChatMessage &message)
{
    const std::optional<EventData> &event = message.event;
    if (!event || event->event<DebugSocketEvent>() || event->event<RateEventData>() || event->event<FormEventData>())
        return {};
    // Every "%@" in the description gives way to the event's title: "%@ joined" with the title
    // "Agent" reads "Agent joined".
    return event->type().description().replace(QStringLiteral("%@"), event->localizedTitle());
}

bool ChatRowsModel::mayHoldStop(const ChatMessage &message)
{
    // These events count whatever else the message holds; any other message needs an attachment, a
    // button or an error status.
    const std::optional<EventData> &event = message.event;
    if (event && (event->event<DebugSocketEvent>() || event->event<RateEventData>() || event->event<FormEventData>()))
        return true;
    return !message.attachments.isEmpty() || (message.buttons && !message.buttons->isEmpty())
        || (message.status && message.status->isError());
}

// Works out a row's neighbour roles from scratch. It reads m_rows for the count and m_last for the
// buttons, so handlers must update both before calling it. The pointers it returns are followed
// only while fresh; the copies kept in `reported` serve for comparison alone.
ChatRowsModel::Derived ChatRowsModel::derive(qsizetype row) const
{
    Derived derived;
    const qsizetype count = m_rows.size();
    const ChatMessage &message = *messageAt(row);
    // Only a row with one on each side gets neighbours: of three rows just row 1 can have them,
    // and of two rows none.
    if (row > 0 && row + 1 < count) {
        const ChatMessage &before = *messageAt(row - 1);
        const ChatMessage &after = *messageAt(row + 1);
        if (groupsWith(before, message))
            derived.pre = &before;
        if (groupsWith(after, message))
            derived.next = &after;
    }
    // Without `pre` there is no chip, except on row 0. Messages from 23:50 and 00:10 get one
    // between them although only twenty minutes apart, since the calendar day counts and not the
    // time passed.
    derived.dayChip
        = row == 0 || (derived.pre && !dates::isInSame(derived.pre->date, message.date, CalendarComponent::day));
    derived.hidden = !message.event && derived.pre && repeatsPostback(*derived.pre, message);
    // Buttons show on one row per direction at most; a newer message of the same direction takes
    // them away even if it has none itself.
    derived.buttons = message.buttons && !message.buttons->isEmpty() && lastOf(message.type) == row;
    return derived;
}

qsizetype ChatRowsModel::scanLast(MsgBound type, qsizetype from) const
{
    // Clamping makes an empty list start at -1, so the loop is skipped and the result is -1. The
    // same happens when a removal at row 0 passes -1 as `from`.
    for (qsizetype row = std::min(from, m_rows.size() - 1); row >= 0; --row) {
        if (m_rows.at(row).type == type)
            return row;
    }
    return -1;
}

void ChatRowsModel::rebuild()
{
    m_rows.clear();
    m_last = {-1, -1, -1};
    if (!m_source)
        return;
    const auto &messages = m_source->messages();
    m_rows.resize(messages.size());
    for (qsizetype row = 0; row < messages.size(); ++row) {
        const MsgBound type = messages.at(row)->type;
        m_rows[row].type = type;
        // Rows are visited in ascending order, so the last write for a direction is its newest
        // row. The direction serves as the index, so MsgBound values have to stay within the three
        // slots of m_last.
        m_last[std::size_t(type)] = row;
    }
}

void ChatRowsModel::report(QList<qsizetype> candidates)
{
    // Callers may name a row twice or pass -1 and rows past the end; sorting and removing
    // duplicates here lets each row be compared once, and the range test drops the rest.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const qsizetype row : candidates) {
        // A row the view has not read yet gets its roles when it does.
        if (row < 0 || row >= m_rows.size() || !m_rows.at(row).reported)
            continue;
        const Derived now = derive(row);
        Derived &before = *m_rows[row].reported;
        QList<int> roles;
        if (now.pre != before.pre)
            roles.append(PreRole);
        if (now.next != before.next)
            roles.append(NextRole);
        if (now.dayChip != before.dayChip)
            roles.append(ShowDayChipRole);
        if (now.hidden != before.hidden)
            roles.append(HiddenRole);
        if (now.buttons != before.buttons)
            roles.append(ShowButtonsRole);
        // The record is updated before the signal goes out, so a change set off by a listener is
        // compared with the current state.
        before = now;
        if (!roles.isEmpty()) {
            const QModelIndex at = index(int(row));
            Q_EMIT dataChanged(at, at, roles);
        }
    }
}

void ChatRowsModel::sourceAboutToInsert(const QModelIndex &, int first, int last)
{
    beginInsertRows({}, first, last);
}

// Shifts the bookkeeping and then compares the rows whose surroundings changed. Appending row 5 to
// rows 0 to 4 makes 4 and 6 candidates: row 4 is no longer the last and may gain neighbours, while
// 6 does not exist and is skipped. The new rows have no record yet, so they need no report.
void ChatRowsModel::sourceInserted(const QModelIndex &, int first, int last)
{
    const qsizetype added = last - first + 1;
    QList<qsizetype> candidates {first - 1, last + 1};
    // Each former newest row moves down if it lay at or after the insertion, and becomes a
    // candidate at its new place before the new rows are counted, since it may be about to lose
    // its buttons.
    for (qsizetype &newest : m_last) {
        if (newest >= first)
            newest += added;
        candidates.append(newest);
    }
    for (qsizetype row = first; row <= last; ++row) {
        m_rows.insert(row, Row {messageAt(row)->type, std::nullopt});
        qsizetype &newest = m_last[std::size_t(m_rows.at(row).type)];
        newest = std::max(newest, row);
    }
    endInsertRows();
    report(candidates);
}

void ChatRowsModel::sourceAboutToRemove(const QModelIndex &, int first, int last)
{
    beginRemoveRows({}, first, last);
}

void ChatRowsModel::sourceRemoved(const QModelIndex &, int first, int last)
{
    const qsizetype removed = last - first + 1;
    m_rows.remove(first, removed);
    // Row first - 1 and the row that moved up into `first` now face each other, so both may have
    // new neighbours.
    QList<qsizetype> candidates {first - 1, first};
    for (std::size_t type = 0; type < m_last.size(); ++type) {
        qsizetype &newest = m_last[type];
        // With rows 2 to 3 removed, a newest row 5 becomes 3. A newest row 3 is gone itself; none
        // of its direction came after it, so the search goes down from row 1.
        if (newest > last)
            newest -= removed;
        else if (newest >= first)
            newest = scanLast(MsgBound(type), first - 1);
        candidates.append(newest);
    }
    endRemoveRows();
    report(candidates);
}

void ChatRowsModel::sourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    const int first = topLeft.row();
    const int last = bottomRight.row();
    QList<qsizetype> candidates {first - 1, last + 1};
    bool typeChanged = false;
    for (qsizetype row = first; row <= last; ++row) {
        const MsgBound type = messageAt(row)->type;
        typeChanged = typeChanged || type != m_rows.at(row).type;
        m_rows[row].type = type;
        candidates.append(row);
    }
    // The newest rows from before the change are candidates as well as those found below: when a
    // direction changes, one row may lose its buttons and another gain them.
    for (const qsizetype newest : m_last)
        candidates.append(newest);
    if (typeChanged) {
        for (std::size_t type = 0; type < m_last.size(); ++type) {
            m_last[type] = scanLast(MsgBound(type), m_rows.size() - 1);
            candidates.append(m_last[type]);
        }
    }
    // The message itself: every role it carries may have changed.
    QList<int> forwarded = roles;
    // An empty role list already tells views that everything changed, so adding roles to it would
    // narrow the message to just those.
    if (!forwarded.isEmpty())
        forwarded << MessageRole << DayTextRole << EventKindRole << StatusTextRole;
    Q_EMIT dataChanged(index(first), index(last), forwarded);
    report(candidates);
    // The neighbours that group with a changed message see it changed too.
    const auto groupedBy = [this](qsizetype row) { return m_rows.at(row).reported.value_or(Derived {}); };
    // report() compares pointers, so it misses a message edited in place, whose address stays the
    // same. A neighbour pointing at it is told here; one that no view has read yields an empty
    // record and does not match.
    if (first > 0 && groupedBy(first - 1).next == messageAt(first).get())
        Q_EMIT dataChanged(index(first - 1), index(first - 1), {NextRole});
    if (last + 1 < m_rows.size() && groupedBy(last + 1).pre == messageAt(last).get())
        Q_EMIT dataChanged(index(last + 1), index(last + 1), {PreRole});
}

int ChatRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype row = index.row();
    // The store's own roles are numbered below MessageRole and answered by the store.
    if (role < MessageRole)
        return m_source->data(m_source->index(index.row()), role);
    switch (role) {
    case MessageRole:
        return QVariant::fromValue(ChatMessageRef(messageAt(row)));
    case DayTextRole:
        return dayText(messageAt(row)->date);
    case EventKindRole:
        return eventKindOf(*messageAt(row));
    case StatusTextRole:
        return statusTextOf(*messageAt(row));
    case MayHoldStopRole:
        return mayHoldStop(*messageAt(row));
    default:
        break;
    }
    const Derived derived = derive(row);
    // Only the first read sets the record; later ones leave it alone. A view reading one role
    // after a change would otherwise mark the others as seen too, and report() would not announce
    // them.
    std::optional<Derived> &reported = m_rows[row].reported;
    if (!reported)
        reported = derived;
    switch (role) {
    case PreRole:
        return derived.pre ? refOf(derived.pre, messageAt(row - 1)) : refOf(nullptr, {});
    case NextRole:
        return derived.next ? refOf(derived.next, messageAt(row + 1)) : refOf(nullptr, {});
    case ShowDayChipRole:
        return derived.dayChip;
    case HiddenRole:
        return derived.hidden;
    case ShowButtonsRole:
        return derived.buttons;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatRowsModel::roleNames() const
{
    // The store's names come first, so delegates can use its roles beside the ones added here.
    QHash<int, QByteArray> names = m_source ? m_source->roleNames() : QHash<int, QByteArray>();
    names[MessageRole] = "message";
    names[PreRole] = "pre";
    names[NextRole] = "next";
    names[ShowDayChipRole] = "showDayChip";
    names[DayTextRole] = "dayText";
    names[HiddenRole] = "hidden";
    names[ShowButtonsRole] = "showButtons";
    names[EventKindRole] = "eventKind";
    names[StatusTextRole] = "statusText";
    names[MayHoldStopRole] = "mayHoldStop";
    return names;
}

} // namespace mivora

#include "moc_ChatRowsModel.cpp"
