#pragma once

#include "core/Export.h"
#include "persistence/KeychainService.h"

#include <QSettings>

#include <memory>

namespace mivora {

// A device identifier kept in two places, the keychain and a settings store,
// under one fixed key (storageKey()). Calls are synchronous; use one instance
// from one thread at a time (QSettings is not shared across threads).
class MIVORA_EXPORT DeviceIdentifier
{
public:
    // Keeps both; `store` must outlive the identifier.
    DeviceIdentifier(std::shared_ptr<KeychainService> keychainService, QSettings &store);
    virtual ~DeviceIdentifier();

    // The settings key and keychain account of the identifier.
    static QString storageKey();

    // The keychain's identifier when there is one (copied to the store when the
    // store has none), else the store's (copied to the keychain), else a new
    // upper-case UUID text written to both.
    virtual QString getDeviceIdentifier();
    // Removes the identifier from the store, then from the keychain.
    virtual void resetDeviceIdentifier();
    // Writes the identifier to the store, then to the keychain.
    virtual void setDeviceIdentifier(const QString &id);

private:
    std::shared_ptr<KeychainService> m_keychainService;
    QSettings *m_store;
};

} // namespace mivora
