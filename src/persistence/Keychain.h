#pragma once

#include "core/Export.h"
#include "persistence/KeychainKeys.h"
#include "persistence/KeychainWrapper.h"
#include "persistence/StorageError.h"
#include "json/Coding.h"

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

    // The connection parameters stored for a thread (Keys::socketQuery), decoded
    // with a default JSONDecoder. Absent when there is no item or it does not
    // decode; both are logged through the keychain logger at error level.
    template<class SocketQuery>
    static std::optional<SocketQuery> query(const QString &threadId) requires Decodable<SocketQuery>
    {
        const std::optional<QByteArray> data
            = sharedKeychainWrapper().data(Keys::socketQuery(threadId).rawValue());
        if (!data) {
            logQueryError(QStringLiteral("Query ERROR!  --- Keychain is empty!"),
                std::make_exception_ptr(StorageError(StorageError::Kind::notFound)), __LINE__);
            return std::nullopt;
        }
        try {
            return JSONDecoder().decode<SocketQuery>(*data);
        } catch (const Error &error) {
            logQueryError(QStringLiteral("Query ERROR! \n ") + error.localizedDescription(),
                std::current_exception(), __LINE__);
            return std::nullopt;
        }
    }

private:
    static void logQueryError(const QString &message, std::exception_ptr error, int line);
};

} // namespace mivora
