#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"
#include "json/LenientCoding.h"

#include <boost/json/object.hpp>

#include <QString>

#include <optional>

namespace mivora {

// The server's request that the user rate the conversation (kind rate). A shared object,
// like every event; equal and hashed as the base (identifier and kind).
class MIVORA_EXPORT RateEventData : public ChatEvent
{
public:
    // The stage of a request: exactly "invite", or any other text kept as it is. Equal
    // (and hashed) by raw value.
    class MIVORA_EXPORT Stage
    {
    public:
        static Stage invite() { return Stage(QStringLiteral("invite")); }
        static Stage fromRawValue(QString text) { return Stage(std::move(text)); }

        bool isInvite() const { return m_raw == QLatin1String("invite"); }
        const QString &rawValue() const { return m_raw; }

        friend bool operator==(const Stage &, const Stage &) = default;

    private:
        explicit Stage(QString raw)
            : m_raw(std::move(raw))
        { }
        QString m_raw;
    };

    struct Parameters
    {
        QString eventId {};
        std::optional<QString> agentId = std::nullopt;
        std::optional<QString> dt = std::nullopt;
        std::optional<QString> originator = std::nullopt;
        std::optional<Stage> stage = std::nullopt;
    };

    // Kind rate, identifier eventId.
    explicit RateEventData(const Parameters &parameters);

    QString eventId;
    std::optional<QString> agentId;
    std::optional<QString> dt; // a date as sent
    std::optional<QString> originator;
    std::optional<Stage> stage;

    // "type" required (a kind, whose text is not used: the kind is rate); "eventId" text,
    // else a new UUID text; "agentId", "dt", "originator", "stage" texts, each dropped
    // when it is not text.
    static RateEventData decode(const Decoder &decoder);
    // "type", "agentId", "eventId", "dt", "originator", "stage"; absent ones as null.
    void encode(Encoder &encoder) const override;

    BOOST_DESCRIBE_CLASS(RateEventData, (ChatEvent), (eventId, agentId, dt, originator, stage), (), ())
};

inline size_t qHash(const RateEventData::Stage &stage, size_t seed = 0)
{
    return qHash(stage.rawValue(), seed);
}

template<> struct Coding<RateEventData::Stage>
{
    static RateEventData::Stage decode(const Decoder &decoder)
    {
        return RateEventData::Stage::fromRawValue(decoder.decode<QString>());
    }
    static void encode(Encoder &encoder, const RateEventData::Stage &stage)
    {
        encoder.encode(stage.rawValue());
    }
};

// The user's rating of a conversation, posted as a client action. Its identifier is
// eventId. A plain value; any thread.
struct MIVORA_EXPORT RateAction
{
    QString eventId {};
    SEvent type = SEvent::Case::rate;
    Lenient<qint64> score {};
    Lenient<QString> originator {};
    Lenient<QString> agentId {};
    Lenient<QString> dt {};

    const QString &id() const { return eventId; }

    // "eventId" and "type" required; "score" (an integer), "originator", "agentId", "dt"
    // read when they are of their kind and dropped otherwise. Written in the same way,
    // the optional ones when present.
    static RateAction decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    // Its JSON form as an object.
    boost::json::object socketPayload() const;

    BOOST_DESCRIBE_CLASS(RateAction, (), (eventId, type, score, originator, agentId, dt), (), ())
};

// Equal when identifier, kind, score, originator and agent are; the date takes no part.
MIVORA_EXPORT bool operator==(const RateAction &a, const RateAction &b);
MIVORA_EXPORT size_t qHash(const RateAction &action, size_t seed = 0);

} // namespace mivora
