#pragma once

#include "core/Export.h"

#include <QList>
#include <QString>

namespace mivora {

// The accounts of the chat's keychain items. Seven fixed accounts, plus two
// families whose account is built from a text: a thread's connection parameters
// ("socketQuery." + thread identifier) and a button's caption ("caption." +
// postback value). The prefixes keep server-chosen text from ever naming a fixed
// account such as "userHash".
class MIVORA_EXPORT KeychainKeys
{
public:
    enum class Case {
        socketQuery,
        caption,
        apiKey,
        userId,
        userHash,
        threadId,
        sessionId,
        lastMessageId,
        lastMessageTimestamp
    };

    // A fixed case; socketQuery and caption carry the empty text.
    KeychainKeys(Case kind)
        : m_case(kind)
    { } // NOLINT: implicit, as an enumeration case
    static KeychainKeys socketQuery(QString threadId)
    {
        return KeychainKeys(Case::socketQuery, std::move(threadId));
    }
    static KeychainKeys caption(QString postbackValue)
    {
        return KeychainKeys(Case::caption, std::move(postbackValue));
    }

    // The seven fixed cases, in table order.
    static QList<KeychainKeys> allCases();
    // The first fixed case whose account text matches `text` (contains it, ignoring
    // case; else equals it ignoring case, diacritics and width); otherwise a
    // caption carrying the text. Never a socketQuery.
    static KeychainKeys fromRawValue(const QString &text);

    // The account text: "wId", "userId", "userHash", "threadId", "sessionId",
    // "lastMessageId", "lastMessageTimestamp", "socketQuery.<id>", "caption.<value>".
    QString rawValue() const;
    Case kind() const { return m_case; }
    // The carried text of socketQuery and caption; empty otherwise.
    const QString &value() const { return m_value; }

    friend bool operator==(const KeychainKeys &, const KeychainKeys &) = default;

private:
    KeychainKeys(Case kind, QString value)
        : m_case(kind)
        , m_value(std::move(value))
    { }

    Case m_case;
    QString m_value;
};

} // namespace mivora
