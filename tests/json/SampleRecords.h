#pragma once

// Sample wire records in the forms records take.

#include "json/Coding.h"
#include "json/LenientCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace sample {

// Each case travels as its name.
enum class Service { agent, bot, user };
BOOST_DESCRIBE_ENUM(Service, agent, bot, user)

// Keys equal the field names: one declaration.
struct Attachment
{
    QString mid;
    QUrl url;
    std::optional<QString> filename;
    std::optional<qint64> filesize;

    friend bool operator==(const Attachment &, const Attachment &) = default;
};
BOOST_DESCRIBE_STRUCT(Attachment, (), (mid, url, filename, filesize))

// Renamed keys and lenient fields: still one declaration, plus one rule of its own
// ("uid" when "_id" gives nothing) on top of the described reading.
struct Message
{
    mivora::LenientId id; // "_id": text or number
    QString text; // required
    std::optional<mivora::OpenEnum<Service>> service; // unknown names kept as text
    mivora::LenientBoolOrInteger isBot; // true, "true" or 1
    mivora::DateOrNow time; // absent: now
    std::optional<QList<Attachment>> attachments; // "attachment"
    std::optional<mivora::JSON> payload;

    static constexpr mivora::RenamedKey codingKeys[] = {{"id", "_id"}, {"attachments", "attachment"}};

    static Message decode(const mivora::Decoder &decoder);
};
BOOST_DESCRIBE_STRUCT(Message, (), (id, text, service, isBot, time, attachments, payload))

inline Message Message::decode(const mivora::Decoder &decoder)
{
    Message message = mivora::decodeFields<Message>(decoder);
    if (!message.id)
        message.id = mivora::decodeField<mivora::LenientId>(decoder.container(), "uid");
    return message;
}

} // namespace sample
