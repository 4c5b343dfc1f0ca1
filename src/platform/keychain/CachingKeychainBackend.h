#pragma once

#include "core/Export.h"
#include "platform/keychain/KeychainBackend.h"

#include <QHash>
#include <QList>

#include <mutex>
#include <utility>

namespace mivora {

// An in-memory write-through cache in front of another backend, so repeated
// reads of an item cost a hash lookup. Found and absent answers are remembered;
// "unavailable" ones (locked keyring, no service) are not. Changes made by other
// processes are not seen while an answer is cached. Any thread.
class MIVORA_EXPORT CachingKeychainBackend : public KeychainBackend
{
public:
    explicit CachingKeychainBackend(std::shared_ptr<KeychainBackend> inner);

    KeychainRead read(const KeychainQuery &query) override;
    KeychainRead reference(const KeychainQuery &query) override;
    bool write(const KeychainQuery &query, const QByteArray &value) override;
    bool remove(const KeychainQuery &query) override;
    bool removeAll(const QString &service, const std::optional<QString> &accessGroup) override;
    bool isAvailable() override { return m_inner->isAvailable(); }

    // Forgets every remembered answer.
    void clear();

private:
    using ItemKey = std::pair<QString, QString>; // service, account
    static QString groupKey(const std::optional<QString> &accessGroup);

    std::shared_ptr<KeychainBackend> m_inner;
    std::mutex m_mutex;
    // service + account -> (access group key, remembered answer), one per group
    // asked for (usually one): a short list, as a hash per item costs kilobytes.
    QHash<ItemKey, QList<std::pair<QString, KeychainRead>>> m_entries;
};

} // namespace mivora
