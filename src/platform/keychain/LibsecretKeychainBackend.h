#pragma once

#include "core/Export.h"
#include "platform/keychain/KeychainBackend.h"

#include <mutex>

namespace mivora {

// The system keyring through libsecret (Secret Service over the session D-Bus).
// Items use the library's own schema "chat.mivora.sdk.Keychain" with the
// attributes "service", "account" and "accessGroup"; only items of that schema
// are ever read or deleted. New items go to the default collection.
// Calls are synchronous and never prompt: a locked item or collection answers
// "unavailable"/false, and without a secret service nothing is stored at all.
// Any thread; calls are serialised.
class MIVORA_EXPORT LibsecretKeychainBackend : public KeychainBackend
{
public:
    KeychainRead read(const KeychainQuery &query) override;
    KeychainRead reference(const KeychainQuery &query) override;
    bool write(const KeychainQuery &query, const QByteArray &value) override;
    bool remove(const KeychainQuery &query) override;
    bool removeAll(const QString &service, const std::optional<QString> &accessGroup) override;
    bool isAvailable() override;

private:
    std::mutex m_mutex;
};

} // namespace mivora
