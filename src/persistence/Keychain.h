#pragma once

#include "core/Export.h"
#include "persistence/KeychainKeys.h"
#include "persistence/KeychainWrapper.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace mivora {

// The chat's identity and connection items in the shared keychain wrapper.
// Reads are served from the keychain's in-memory cache after the first one, so
// callers may read per message. Nothing throws; writes report nothing.
// Any thread.
class MIVORA_EXPORT Keychain
{
public:
    using Keys = KeychainKeys;

    // The wrapper of the chat's items: the application's service (see
    // KeychainWrapper::defaultServiceName()) and, as access group, the app-group
    // identifier the SDK entry object was configured with. Fixed on the first
    // access after that configuration. An access before it logs a warning and
    // uses a wrapper without access group, which reads items of every group, so
    // items are found whichever came first.
    static KeychainWrapper &sharedKeychainWrapper();

    // The item's text; absent when there is none or it is not UTF-8 text.
    static std::optional<QString> key(const Keys &key);
    // Stores the text.
    static void set(const QString &value, const Keys &key);
    // Stores raw data (a thread's connection parameters under Keys::socketQuery).
    static void setData(const QByteArray &data, const Keys &key);
};

} // namespace mivora
