#include "model/Session.h"

#include "core/Hasher.h"
#include "core/Uuid.h"
#include "json/LenientCoding.h"

namespace mivora {

Session::Theme Session::Theme::defaultTheme(const QString &threadId)
{
    return Theme {QStringLiteral("bubble.left.and.text.bubble.right.fill"), QStringLiteral("База"),
        QStringLiteral("Самое основное что поддерживает платформа"), threadId};
}

SFSymbol Session::Theme::symbol() const
{
    return SFSymbol::findSymbol(icon).value_or(SFSymbol::bubbleLeftAndBubbleRightFill);
}

Session::Theme Session::Theme::decode(const Decoder &decoder)
{
    return decodeFields<Theme>(decoder);
}

void Session::Theme::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

QString Session::id() const
{
    // Falls back only when the session identifier is absent; one that is present but empty is
    // still used.
    return message.sessionId.value_or(threadId);
}

qsizetype Session::sampleCount(qreal screenHeight)
{
    // A height of zero or less gives no rows, which also keeps a negative count away from the list
    // built in samples(). For example, 800 / 66 is 12.1, so 12 rows; a height of 65 gives none.
    return screenHeight > 0 ? qsizetype(screenHeight / 66) : 0;
}

QList<Session> Session::samples(qreal screenHeight)
{
    // Built once and copied for each row, so the placeholders all share one id() and cannot be
    // told apart by it.
    static const Session sample = [] {
        Session session;
        session.theme = Theme {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Загрузка"),
            QStringLiteral("Загрузка списка обращений"), QString()};
        session.threadId = uuidString();
        return session;
    }();
    return QList<Session>(sampleCount(screenHeight), sample);
}

Session Session::decode(const Decoder &decoder)
{
    const KeyedDecodingContainer container = decoder.container();
    Session session;
    session.active = container.decode<bool>("active");
    session.message = container.decode<MessageData>("message");
    session.originators = container.decode<QList<Originator>>("originators");
    // Read before the theme, because the default theme takes over this thread identifier. A theme
    // that cannot be read is replaced as a whole, not key by key.
    session.threadId = decodeField<Lenient<QString>>(container, "threadId").value_or(QString());
    session.theme
        = decodeField<Lenient<Theme>>(container, "theme").value_or(Theme::defaultTheme(session.threadId));
    return session;
}

void Session::encode(Encoder &encoder) const
{
    // Has to come first: it creates the "message" object that the second pass extends. The
    // envelope reference points into the outer object, so no key may be added to that object while
    // the reference is in use, as growth can move its members.
    encodeFields(encoder, *this);
    // The envelope's own form leaves its time and direction out (the server is sent
    // neither). A stored list keeps both, so that it reads back with the same times,
    // in the same order and with the same sides.
    boost::json::value &envelope = encoder.target().as_object()["message"];
    const detail::PathLink link {encoder.pathLink(), "message", 7, -1};
    Encoder envelopeEncoder(envelope, &link, &encoder.options());
    KeyedEncodingContainer container = envelopeEncoder.container();
    container.encode("time", DateOrNow(message.time));
    container.encode("type", message.type);
}

size_t qHash(const Session::Theme &theme, size_t seed)
{
    return Hasher(seed)
        .combine(theme.icon)
        .combine(theme.header)
        .combine(theme.description)
        .combine(theme.threadId)
        .finalize();
}

size_t qHash(const Session &session, size_t seed)
{
    Hasher hasher(seed);
    // Hashing the count before the elements marks where the list ends and the theme begins.
    hasher.combine(session.active).combine(session.message).combine(session.originators.size());
    for (const Originator &originator : session.originators)
        hasher.combine(originator);
    return hasher.combine(session.theme).combine(session.threadId).finalize();
}

} // namespace mivora
