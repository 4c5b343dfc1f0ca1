/*
 * Maps keys to their stored names and free text back to a key. The lookup depends on the order of
 * allCases() and on the exact strings in rawValue(), which also name the stored items: changing
 * one loses sight of items saved under it.
 */
#include "persistence/KeychainKeys.h"

#include "core/CaseMatching.h"

namespace mivora {

QList<KeychainKeys> KeychainKeys::allCases()
{
    // The order matters: fromRawValue() returns the first match. The cases that carry a value are
    // left out.
    return {Case::apiKey, Case::userId, Case::userHash, Case::threadId, Case::sessionId, Case::lastMessageId,
        Case::lastMessageTimestamp};
}

KeychainKeys KeychainKeys::fromRawValue(const QString &text)
{
    if (!text.isEmpty()) {
        const QList<KeychainKeys> cases = allCases();
        for (const KeychainKeys &key : cases) {
            // The key's name must contain the text, not the reverse: "user" gives userId, which
            // comes before userHash, and "id" gives apiKey because "wId" contains it.
            if (key.rawValue().contains(text, Qt::CaseInsensitive))
                return key;
        }
        const QString wanted = foldedForMatching(text);
        for (const KeychainKeys &key : cases) {
            if (foldedForMatching(key.rawValue()) == wanted)
                return key;
        }
    }
    // Empty text ends here, as does "socketQuery.7", which no listed name contains.
    return caption(text);
}

QString KeychainKeys::rawValue() const
{
    switch (m_case) {
    case Case::socketQuery:
        return QStringLiteral("socketQuery.") + m_value;
    case Case::caption:
        return QStringLiteral("caption.") + m_value;
    case Case::apiKey:
        return QStringLiteral("wId");
    case Case::userId:
        return QStringLiteral("userId");
    case Case::userHash:
        return QStringLiteral("userHash");
    case Case::threadId:
        return QStringLiteral("threadId");
    case Case::sessionId:
        return QStringLiteral("sessionId");
    case Case::lastMessageId:
        return QStringLiteral("lastMessageId");
    case Case::lastMessageTimestamp:
        return QStringLiteral("lastMessageTimestamp");
    }
    return {};
}

} // namespace mivora
