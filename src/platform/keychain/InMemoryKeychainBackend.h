#pragma once

#include "core/Export.h"
#include "platform/keychain/KeychainBackend.h"

#include <QList>

#include <mutex>

namespace mivora {

// A keychain kept in memory, with the same matching rules as the system one.
// For tests; it can also play a locked keyring or a session without one. Any thread.
class MIVORA_EXPORT InMemoryKeychainBackend : public KeychainBackend
{
public:
    struct Item
    {
        QString service;
        std::optional<QString> accessGroup;
        QString account;
        QByteArray value;
        quint64 id = 0;
    };

    KeychainRead read(const KeychainQuery &query) override;
    KeychainRead reference(const KeychainQuery &query) override;
    bool write(const KeychainQuery &query, const QByteArray &value) override;
    bool remove(const KeychainQuery &query) override;
    bool removeAll(const QString &service, const std::optional<QString> &accessGroup) override;
    bool isAvailable() override;

    // While locked, reads answer "unavailable" and writes and deletions fail.
    void setLocked(bool locked);
    // While missing, it also answers that no store is there (isAvailable()).
    void setMissing(bool missing);
    // Every item held, in the order of creation.
    QList<Item> items() const;
    // How many reads (values and references) reached this backend.
    int readCount() const;

private:
    static bool matches(const Item &item, const KeychainQuery &query);

    mutable std::mutex m_mutex;
    QList<Item> m_items;
    quint64 m_nextId = 1;
    bool m_locked = false;
    bool m_missing = false;
    int m_reads = 0;
};

} // namespace mivora
