/*
 * Answers reads from remembered results and hands the rest to the inner backend. Answers are filed
 * by service and account, one for each access group asked for, so a change to an item can drop
 * them all at once. The operations here hold m_mutex across the inner call as well; otherwise a
 * slow read could finish after a write and store an outdated answer.
 */
#include "platform/keychain/CachingKeychainBackend.h"

namespace mivora {

CachingKeychainBackend::CachingKeychainBackend(std::shared_ptr<KeychainBackend> inner)
    : m_inner(std::move(inner))
{ }

QString CachingKeychainBackend::groupKey(const std::optional<QString> &accessGroup)
{
    // "*" for "any group" can never equal "=" + a group name.
    return accessGroup ? QLatin1Char('=') + *accessGroup : QStringLiteral("*");
}

KeychainRead CachingKeychainBackend::read(const KeychainQuery &query)
{
    std::lock_guard lock(m_mutex);
    const ItemKey key {query.service, query.account};
    const QString group = groupKey(query.accessGroup);
    // constFind leaves the hash untouched on a miss, where operator[] would add an empty list.
    if (auto item = m_entries.constFind(key); item != m_entries.cend()) {
        for (const auto &[entryGroup, entry] : *item) {
            if (entryGroup == group)
                return entry;
        }
    }
    KeychainRead result = m_inner->read(query);
    if (result.status != KeychainRead::Status::unavailable)
        m_entries[key].append({group, result});
    return result;
}

KeychainRead CachingKeychainBackend::reference(const KeychainQuery &query)
{
    std::lock_guard lock(m_mutex);
    return m_inner->reference(query);
}

bool CachingKeychainBackend::write(const KeychainQuery &query, const QByteArray &value)
{
    std::lock_guard lock(m_mutex);
    const ItemKey key {query.service, query.account};
    // Answers cached for other groups may now be stale.
    m_entries.remove(key);
    const bool written = m_inner->write(query, value);
    if (written)
        m_entries.insert(key, {{groupKey(query.accessGroup), {KeychainRead::Status::found, value}}});
    return written;
}

bool CachingKeychainBackend::remove(const KeychainQuery &query)
{
    std::lock_guard lock(m_mutex);
    // All groups go, because a removal without a group can delete items of any of them.
    m_entries.remove({query.service, query.account});
    return m_inner->remove(query);
}

bool CachingKeychainBackend::removeAll(const QString &service, const std::optional<QString> &accessGroup)
{
    std::lock_guard lock(m_mutex);
    // The whole service goes even when a group is given, since a "*" answer may have come from
    // that group.
    m_entries.removeIf([&](const auto &entry) { return entry.key().first == service; });
    return m_inner->removeAll(service, accessGroup);
}

void CachingKeychainBackend::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace mivora
