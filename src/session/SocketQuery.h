#pragma once

#include "core/Export.h"
#include "json/Coding.h"

#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <boost/json/object.hpp>

#include <optional>

namespace mivora {

// The connection parameters of one chat: company, language, thread, user,
// session, time stamp and channel. Shared by its holders (std::shared_ptr);
// no locking: the GUI thread changes it.
//
// JSON form (the keychain copy): "wId" (required), "userHash", "language",
// "threadId", "sessionId", "timestamp", "channel"; an absent "threadId" or
// "userHash" reads as "", the others as absent; a key of another JSON type
// fails the decoding (logged through the socket logger).
class MIVORA_EXPORT SocketQuery
{
public:
    struct Fields
    {
        QString companyId {};
        std::optional<QString> languageCode = QStringLiteral("ru");
        QString threadId {};
        // The user, sent to the server as its user hash; absent is stored as "".
        std::optional<QString> userId {};
        std::optional<QString> sessionId {};
        std::optional<double> timestamp {};
        std::optional<QString> channel = QStringLiteral("mobile");
    };

    explicit SocketQuery(Fields fields);
    // Assigns the seven fields again, by the same rules as the constructor.
    void default_(Fields fields);

    QString companyId;
    std::optional<QString> languageCode;
    QString threadId;
    QString userId;
    std::optional<QString> sessionId;
    // Fixed values, neither coded nor sent.
    std::optional<int> pingInterval = 25000;
    std::optional<int> pingTimeout = 20000;
    std::optional<int> maxPayload = 1000000;
    std::optional<double> timestamp;
    std::optional<QString> channel;
    // The Engine.IO version the query names (EIO is taken by errno.h).
    static constexpr int eio = 3;

    // The connect parameters: "wId", "referrer", "language" ("ru" when absent),
    // "threadId", "sessionId" (when present), "userHash", "timestamp" (when
    // present: the shortest text that reads back as the same number, "1.0" for
    // a whole one), "channel" (when present), "domainPrefix" and
    // "visitorAttributes"; the last three from ConnectionSettings::current().
    QMap<QString, QString> httpQuery() const;
    // httpQuery() as URL query items.
    QUrlQuery urlQuery() const;

    // Stores the JSON copy (sorted keys, pretty-printed) in the keychain under
    // "socketQuery." + the thread identifier, replacing an earlier copy.
    // Returns false when the keychain refused the write; throws EncodingError
    // when the copy cannot be written. Both are logged through the global
    // logger ("Query STORE ERROR! \n ..."). Blocks on the keychain: call it
    // off the GUI thread.
    bool store() const;

    // The JSON form as an object, the user hash masked; for log lines.
    boost::json::object loggedDictionary() const;
    // dictionaryDescription of loggedDictionary().
    QString loggedDescription() const;

    static SocketQuery decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    // Company, thread, user and session; language, time stamp and channel are
    // not compared.
    friend bool operator==(const SocketQuery &a, const SocketQuery &b)
    {
        return a.companyId == b.companyId && a.threadId == b.threadId && a.userId == b.userId
            && a.sessionId == b.sessionId;
    }
};

} // namespace mivora
