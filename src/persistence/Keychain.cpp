/*
 * Routes reads and writes of chat items to one of two process-wide wrappers. Which one is decided
 * on every access by whether the application group is configured, so callers should not assume the
 * same wrapper before and after that.
 */
#include "persistence/Keychain.h"

#include "core/di/Container.h"
#include "logging/SUILoggerService.h"
#include "persistence/ApplicationGroup.h"

#include <mutex>

namespace mivora {

KeychainWrapper &Keychain::sharedKeychainWrapper()
{
    static std::once_flag configuredOnce;
    static std::unique_ptr<KeychainWrapper> configured;
    if (ApplicationGroup::isConfigured()) {
        // Runs once: the group identifier read here stays in use even if ApplicationGroup reports
        // another later.
        std::call_once(configuredOnce, [] {
            configured = std::make_unique<KeychainWrapper>(
                KeychainWrapper::defaultServiceName(), ApplicationGroup::identifier());
        });
        return *configured;
    }
    static std::once_flag warnOnce;
    std::call_once(warnOnce, [] {
        sharedLoggerService().keychain->warning(QStringLiteral(
            "Keychain used before the SDK was configured: reading items of every access group"));
    });
    // Static like the configured one, so a reference handed out earlier stays valid after later
    // calls switch over.
    static KeychainWrapper unconfigured(KeychainWrapper::defaultServiceName());
    return unconfigured;
}

std::optional<QString> Keychain::key(const Keys &key)
{
    return sharedKeychainWrapper().string(key.rawValue());
}

void Keychain::set(const QString &value, const Keys &key)
{
    sharedKeychainWrapper().set(value, key.rawValue());
}

void Keychain::setData(const QByteArray &data, const Keys &key)
{
    sharedKeychainWrapper().set(data, key.rawValue());
}

// The line comes from query() in the header, so the log entry points at the failing branch there.
void Keychain::logQueryError(const QString &message, std::exception_ptr error, int line)
{
    sharedLoggerService().keychain->log(
        LogLevel::error, message, std::move(error), {}, "KeychainStorage", line);
}

} // namespace mivora
