#pragma once

#include "core/Export.h"
#include "json/AnyCodable.h"
#include "json/Coding.h"

#include <QLocale>
#include <QMap>
#include <QString>

#include <boost/describe/class.hpp>

#include <optional>

namespace mivora {

class Decoder;
class Encoder;

// The records the linker endpoints exchange with the server: query records
// (path and query items), body records (POST bodies) and answer records. Each
// travels with exactly the keys of its fields: a plain field is required and
// must have its JSON type (no text-number conversion), an optional one is
// absent when missing or null and left out when absent; unknown members are
// ignored. Plain values; any thread.

// The query of the thread list: GET threads/<ownerId>?algorithm=…
struct MIVORA_EXPORT ThreadsQuery
{
    QString ownerId;
    QString algorithm;

    static ThreadsQuery decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const ThreadsQuery &) const = default;
    BOOST_DESCRIBE_CLASS(ThreadsQuery, (), (ownerId, algorithm), (), ())
};

// The query of a user's session list: GET sessions/<userId>?ownerId=<clientKey>&algorithm=…
// The client key travels as "ownerId".
struct MIVORA_EXPORT SessionsQuery
{
    QString clientKey;
    QString userId;
    QString algorithm;

    static constexpr RenamedKey codingKeys[] = {{"clientKey", "ownerId"}};
    static SessionsQuery decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const SessionsQuery &) const = default;
    BOOST_DESCRIBE_CLASS(SessionsQuery, (), (clientKey, userId, algorithm), (), ())
};

// The body of the linking status and of the user profile (POST).
struct MIVORA_EXPORT ProfileBody
{
    QString userId;
    QString language;
    std::optional<QString> threadId;
    std::optional<QString> algorithm;

    static ProfileBody decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const ProfileBody &) const = default;
    BOOST_DESCRIBE_CLASS(ProfileBody, (), (userId, language, threadId, algorithm), (), ())
};

// The answer of the linking status and of the user profile.
struct MIVORA_EXPORT ProfileResponse
{
    QString generatedUserId;
    std::optional<QString> origGeneratedUserId;
    std::optional<QString> mivoraChannel;
    std::optional<QString> mivoraRecipient;
    std::optional<QString> username;
    std::optional<QString> avatar;
    std::optional<QString> mStatus;
    std::optional<QString> userHash;
    std::optional<QString> threadId;

    static ProfileResponse decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const ProfileResponse &) const = default;
    BOOST_DESCRIBE_CLASS(ProfileResponse, (),
        (generatedUserId, origGeneratedUserId, mivoraChannel, mivoraRecipient, username, avatar, mStatus,
            userHash, threadId),
        (), ())
};

// The query of the widget settings: GET widget/v3/settings/<clientKey>?clientKey=…&type=…
struct MIVORA_EXPORT WidgetSettingsQuery
{
    QString clientKey;
    QString type;

    static WidgetSettingsQuery decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const WidgetSettingsQuery &) const = default;
    BOOST_DESCRIBE_CLASS(WidgetSettingsQuery, (), (clientKey, type), (), ())
};

// The query of the welcome data: GET widget/chat/welcome?userId=…&companyId=…
struct MIVORA_EXPORT WelcomeQuery
{
    QString userId;
    QString companyId;

    static WelcomeQuery decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const WelcomeQuery &) const = default;
    BOOST_DESCRIBE_CLASS(WelcomeQuery, (), (userId, companyId), (), ())
};

// One linked messenger of the welcome answer; `lastContactIn` is the server's text.
struct MIVORA_EXPORT MessengerDetails
{
    QString threadId;
    QString lastContactIn;

    static MessengerDetails decode(const Decoder &decoder);
    bool operator==(const MessengerDetails &) const = default;
    BOOST_DESCRIBE_CLASS(MessengerDetails, (), (threadId, lastContactIn), (), ())
};

// The answer of the welcome data: the linked messengers by name.
struct MIVORA_EXPORT WelcomeResponse
{
    QMap<QString, MessengerDetails> linkedMessengers;

    static WelcomeResponse decode(const Decoder &decoder);
    bool operator==(const WelcomeResponse &) const = default;
    BOOST_DESCRIBE_CLASS(WelcomeResponse, (), (linkedMessengers), (), ())
};

// The body of the linking invite (POST). `language` travels as a locale
// object ({"identifier": …}); `visitorAttributes` as an object of any values.
struct MIVORA_EXPORT InviteBody
{
    QString wId;
    QString origin;
    QString userId;
    QString messengerId;
    QLocale language;
    std::optional<QString> threadId;
    QMap<QString, AnyCodable> visitorAttributes;

    static InviteBody decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const InviteBody &) const = default;
    BOOST_DESCRIBE_CLASS(
        InviteBody, (), (wId, origin, userId, messengerId, language, threadId, visitorAttributes), (), ())
};

// A QR code as SVG data.
struct MIVORA_EXPORT QRCodeSVG
{
    qint64 size = 0;
    QString path;

    static QRCodeSVG decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const QRCodeSVG &) const = default;
    BOOST_DESCRIBE_CLASS(QRCodeSVG, (), (size, path), (), ())
};

// The answer of the linking invite.
struct MIVORA_EXPORT InviteResponse
{
    QString generatedUserId;
    QString url;
    QRCodeSVG qrCodeSvg;

    static InviteResponse decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const InviteResponse &) const = default;
    BOOST_DESCRIBE_CLASS(InviteResponse, (), (generatedUserId, url, qrCodeSvg), (), ())
};

} // namespace mivora
