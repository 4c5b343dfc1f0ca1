/*
 * Keeps what an attachment row must remember about its message: the attachments, the status text,
 * the video player and the location texts. AttachmentRowModel gathers store, message and
 * direction, gets the matching AttachmentRowState through of(), and then brings it up to date with
 * refresh(). With a store, the state belongs to that store under the message's mid, so it outlasts
 * the model; without one it is the model's own child. Log lines take copies of the attachments at
 * once and encode them only when the log is read.
 */
#include "view/chat/bubble/AttachmentRowState.h"

#include "core/Urls.h"
#include "json/Encoder.h"
#include "logging/SUILoggerService.h"

namespace mivora {

namespace {

// One line of JSON ("/" as it is), "{}" when the value does not encode.
template<class T> QString compactJson(const T &value)
{
    try {
        JSONEncoder encoder;
        encoder.outputFormatting = JSONEncoder::OutputFormat::withoutEscapingSlashes;
        return QString::fromUtf8(encoder.encode(value));
    } catch (...) {
        return QStringLiteral("{}");
    }
}

// A copy of the attachment's object: what a log line made later shows.
AttachData frozenCopy(const AttachData &data)
{
    // AttachData holds a pointer, so copying it alone would share the object and show later
    // changes in the log. The object behind it is copied instead, as its own type; the pointer
    // must not be null.
    return std::visit(
        [](const auto &held) { return AttachData(std::make_shared<std::decay_t<decltype(*held)>>(*held)); },
        data.value());
}

} // namespace

std::optional<QUrl> urlFromRawValue(const QString &text)
{
    return urls::fromString(text);
}

QString urlRawValue(const QUrl &url)
{
    // Percent-encoded, so a space in the path comes out as %20.
    return url.toString(QUrl::FullyEncoded);
}

QString urlId(const QUrl &url)
{
    return urlRawValue(url);
}

QString AttachmentRef::kindName() const
{
    return m_data ? toString(m_data->type()) : QString();
}

QString AttachmentRef::json() const
{
    // An empty reference gives "", unlike a value that fails to encode, which gives "{}".
    return m_data ? compactJson(*m_data) : QString();
}

void AttachmentRef::logWithJson(const QString &prefix, const std::source_location &where) const
{
    // Copied now because the lambda runs later, when the attachment may already point at a local
    // copy.
    const std::optional<AttachData> frozen = m_data ? std::optional(frozenCopy(*m_data)) : std::nullopt;
    sharedLoggerService().global->logLazily(
        LogLevel::info, [prefix, frozen] { return prefix + (frozen ? compactJson(*frozen) : QString()); }, {}, where);
}

bool AttachmentRef::operator==(const AttachmentRef &other) const
{
    // Two empty references are equal; an empty one never equals a set one.
    if (!m_data || !other.m_data)
        return !m_data && !other.m_data;
    return m_data->attachment() == other.m_data->attachment();
}

const QString AttachmentRowState::storeKey = QStringLiteral("attachmentRow");

AttachmentRowState::AttachmentRowState(
    std::shared_ptr<ChatMessage> message, ChatBubbleShape::Direction direction, QObject *parent)
    : QObject(parent)
    , m_message(message)
    , m_attachments(message ? message->attachments : QList<AttachData>())
    , m_direction(direction)
    , m_status(message && message->status ? message->status->rawValue() : QString())
{ }

AttachmentRowState::~AttachmentRowState()
{
    // Deleted here, while this object's members still exist, rather than as a child in QObject's
    // destructor.
    delete m_player.data();
}

AttachmentRowState *AttachmentRowState::of(BubbleStateStore *store, const std::shared_ptr<ChatMessage> &message,
    ChatBubbleShape::Direction direction, QObject *owner)
{
    // Nothing to file the state under, so it is not kept: each such call makes a new one, owned by
    // `owner`.
    if (!store || !message)
        return new AttachmentRowState(message, direction, owner);
    // A missing entry converts to a null pointer, which the cast passes on, so the first call for
    // a message falls through and makes the state.
    if (auto *kept = qobject_cast<AttachmentRowState *>(store->value(message->mid, storeKey).value<QObject *>()))
        return kept;
    // The store is the parent, not `owner`, so the state survives the row that first asked for it.
    auto *made = new AttachmentRowState(message, direction, store);
    store->setValue(message->mid, storeKey, QVariant::fromValue<QObject *>(made));
    return made;
}

void AttachmentRowState::refreshStatus(const ChatMessage *message)
{
    const QString status = message && message->status ? message->status->rawValue() : QString();
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

AttachmentRef AttachmentRowState::attachment(int index) const
{
    // An index outside the list gives an empty reference instead of failing in at().
    if (index < 0 || index >= m_attachments.size())
        return {};
    return m_attachments.at(index);
}

QVariantList AttachmentRowState::entries() const
{
    QVariantList list;
    list.reserve(m_attachments.size());
    for (const AttachData &attachment : m_attachments)
        list.append(QVariant::fromValue(AttachmentRef(attachment)));
    return list;
}

void AttachmentRowState::follow(const QList<AttachData> &attachments)
{
    // An empty list is ignored, so a row keeps its attachments when the message comes without any.
    if (attachments.isEmpty() || attachments == m_attachments)
        return;
    m_attachments = attachments;
    Q_EMIT attachmentsChanged();
}

QString AttachmentRowState::attachmentsText() const
{
    return compactJson(m_attachments);
}

void AttachmentRowState::logAppeared() const
{
    // The JSON costs more than the row: made when the log is read.
    QList<AttachData> frozen;
    frozen.reserve(m_attachments.size());
    for (const AttachData &attachment : m_attachments)
        frozen.append(frozenCopy(attachment));
    sharedLoggerService().global->logLazily(LogLevel::info, [frozen] {
        return QStringLiteral("AttachmentRow: onAppear with attachments: ") + compactJson(frozen);
    });
}

void AttachmentRowState::setPlayer(std::unique_ptr<VideoPlayer> player)
{
    if (player && player.get() == m_player)
        return;
    // A view may still hold the old one until the change reaches it.
    if (m_player)
        m_player->deleteLater();
    // Ownership passes from the unique_ptr to the QObject parent set below. A null player just
    // leaves the row without one.
    m_player = player.release();
    if (m_player)
        m_player->setParent(this);
    Q_EMIT playerChanged();
}

void AttachmentRowState::setLocationDescription(const QString &text)
{
    if (text == m_locationDescription)
        return;
    m_locationDescription = text;
    Q_EMIT locationDescriptionChanged();
}

void AttachmentRowState::setShowLocationOpener(bool show)
{
    if (show == m_showLocationOpener)
        return;
    m_showLocationOpener = show;
    Q_EMIT showLocationOpenerChanged();
}

void AttachmentRowModel::setStateStore(BubbleStateStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    update();
}

void AttachmentRowModel::setMessage(const ChatMessageRef &message)
{
    if (message == m_message)
        return;
    m_message = message;
    update();
}

void AttachmentRowModel::setDirection(ChatBubbleShape::Direction direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    update();
}

void AttachmentRowModel::componentComplete()
{
    // The setters call update() too, but it returns until this is set. Properties can therefore
    // arrive in any order, and the state is first made with all of them in place.
    m_complete = true;
    update();
}

void AttachmentRowModel::update()
{
    if (!m_complete)
        return;
    // A state of our own (no store) goes with the message it was made for.
    if (m_state && m_state->parent() == this) {
        // The model's own state stays while the message is the same and no store has come. With a
        // store it gives way to the one of() finds or makes there.
        if (m_state->message() == m_message && !m_store)
            return;
        // Deleted later, since views may still be bound to it until changed() reaches them.
        m_state->deleteLater();
    }
    m_state = AttachmentRowState::of(m_store, m_message.get(), m_direction, this);
    Q_EMIT changed();
    // A state found in the store may date from an earlier row, so its attachments and status are
    // compared with the message as it is now.
    refresh();
}

// Pulls from the message and signals only real differences, so calling it again without a change
// does nothing.
void AttachmentRowModel::refresh()
{
    if (m_state && m_message.get()) {
        m_state->follow(m_message.get()->attachments);
        m_state->refreshStatus(m_message.get().get());
    }
}

} // namespace mivora

#include "moc_AttachmentRowState.cpp"
