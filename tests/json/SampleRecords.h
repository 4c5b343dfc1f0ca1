#pragma once

// Two sample wire records in the two forms records take.

#include "json/Coding.h"
#include "json/LenientCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace sample {

enum class Service { agent, bot, user };

inline QString toString(Service service)
{
    switch (service) {
    case Service::agent:
        return QStringLiteral("agent");
    case Service::bot:
        return QStringLiteral("bot");
    case Service::user:
        return QStringLiteral("user");
    }
    return {};
}

inline std::optional<Service> serviceFromString(const QString &text)
{
    for (Service s : {Service::agent, Service::bot, Service::user}) {
        if (toString(s) == text)
            return s;
    }
    return std::nullopt;
}

} // namespace sample

template<> struct mivora::EnumCoding<sample::Service>
{
    static QString toString(sample::Service value) { return sample::toString(value); }
    static std::optional<sample::Service> fromString(const QString &text)
    {
        return sample::serviceFromString(text);
    }
};

namespace sample {

// Keys equal the field names: the field list is declared once.
struct Attachment
{
    QString mid;
    QUrl url;
    std::optional<QString> filename;
    std::optional<qint64> filesize;

    friend bool operator==(const Attachment &, const Attachment &) = default;
};
BOOST_DESCRIBE_STRUCT(Attachment, (), (mid, url, filename, filesize))

// Special keys and lenient rules: the record codes itself.
struct Message
{
    std::optional<QString> id; // "_id", else "uid"; text or number
    QString text; // required
    std::optional<mivora::OpenEnum<Service>> service; // unknown names kept as text
    std::optional<bool> isBot; // true, "true" or 1
    QDateTime time; // absent: now
    QList<Attachment> attachments; // "attachment"
    std::optional<mivora::JSON> payload;

    static Message decode(const mivora::Decoder &decoder)
    {
        const mivora::KeyedDecodingContainer c = decoder.container();
        Message m;
        m.id = mivora::decodeIdentifierIfPresent(c, "_id");
        if (!m.id)
            m.id = mivora::decodeIdentifierIfPresent(c, "uid");
        m.text = c.decode<QString>("text");
        m.service = c.decodeIfPresent<mivora::OpenEnum<Service>>("service");
        m.isBot = mivora::decodeLenientBoolIfPresent(c, "isBot", true);
        m.time = mivora::decodeISO8601DateOrNow(c, "time");
        m.attachments = c.decodeIfPresent<QList<Attachment>>("attachment").value_or(QList<Attachment>());
        m.payload = c.decodeIfPresent<mivora::JSON>("payload");
        return m;
    }

    void encode(mivora::Encoder &encoder) const
    {
        mivora::KeyedEncodingContainer c = encoder.container();
        c.encodeIfPresent("_id", id);
        c.encode("text", text);
        c.encodeIfPresent("service", service);
        c.encodeIfPresent("isBot", isBot);
        c.encode("time", time);
        if (!attachments.isEmpty())
            c.encode("attachment", attachments);
        c.encodeIfPresent("payload", payload);
    }
};

} // namespace sample
