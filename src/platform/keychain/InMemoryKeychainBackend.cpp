/*
 * Keeps items in a list in order of creation and answers each operation by a linear scan, so the
 * first match is the oldest matching item. Two flags simulate a locked or missing store without
 * touching the items, which are there again once the flags are reset. One mutex guards the list,
 * the flags and the counters.
 */
#include "platform/keychain/InMemoryKeychainBackend.h"

namespace mivora {

// An absent group in the query accepts any item; a present one must equal the item's, so an item
// without a group fails it.
bool InMemoryKeychainBackend::matches(const Item &item, const KeychainQuery &query)
{
    return item.service == query.service && item.account == query.account
        && (!query.accessGroup || item.accessGroup == query.accessGroup);
}

KeychainRead InMemoryKeychainBackend::read(const KeychainQuery &query)
{
    std::lock_guard lock(m_mutex);
    // Counted before the flags are checked, so refused reads count too.
    ++m_reads;
    if (m_locked || m_missing)
        return {KeychainRead::Status::unavailable, {}};
    for (const Item &item : std::as_const(m_items)) {
        if (matches(item, query))
            return {KeychainRead::Status::found, item.value};
    }
    return {};
}

KeychainRead InMemoryKeychainBackend::reference(const KeychainQuery &query)
{
    std::lock_guard lock(m_mutex);
    ++m_reads;
    if (m_locked || m_missing)
        return {KeychainRead::Status::unavailable, {}};
    for (const Item &item : std::as_const(m_items)) {
        // The id makes the reference, "memory:1" for the first item created; it stays the same
        // when write() replaces the value.
        if (matches(item, query))
            return {KeychainRead::Status::found, "memory:" + QByteArray::number(item.id)};
    }
    return {};
}

bool InMemoryKeychainBackend::write(const KeychainQuery &query, const QByteArray &value)
{
    std::lock_guard lock(m_mutex);
    if (m_locked || m_missing)
        return false;
    for (Item &item : m_items) {
        if (matches(item, query)) {
            item.value = value;
            return true;
        }
    }
    // Ids only grow, so a deleted item's reference is not given to a later one.
    m_items.append({query.service, query.accessGroup, query.account, value, m_nextId++});
    return true;
}

bool InMemoryKeychainBackend::remove(const KeychainQuery &query)
{
    std::lock_guard lock(m_mutex);
    if (m_locked || m_missing)
        return false;
    return m_items.removeIf([&](const Item &item) { return matches(item, query); }) > 0;
}

bool InMemoryKeychainBackend::removeAll(const QString &service, const std::optional<QString> &accessGroup)
{
    std::lock_guard lock(m_mutex);
    if (m_locked || m_missing)
        return false;
    return m_items.removeIf([&](const Item &item) {
        return item.service == service && (!accessGroup || item.accessGroup == accessGroup);
    }) > 0;
}

void InMemoryKeychainBackend::setLocked(bool locked)
{
    std::lock_guard lock(m_mutex);
    m_locked = locked;
}

void InMemoryKeychainBackend::setMissing(bool missing)
{
    std::lock_guard lock(m_mutex);
    m_missing = missing;
}

bool InMemoryKeychainBackend::isAvailable()
{
    std::lock_guard lock(m_mutex);
    // A locked store is still there, so m_locked plays no part.
    return !m_missing;
}

QList<InMemoryKeychainBackend::Item> InMemoryKeychainBackend::items() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

int InMemoryKeychainBackend::readCount() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

} // namespace mivora
