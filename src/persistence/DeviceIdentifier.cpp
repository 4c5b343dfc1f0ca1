/*
 * Keeps one identifier in both a keychain and a settings store. Reading fills in whichever copy is
 * missing through setDeviceIdentifier(), which writes both places.
 */
#include "persistence/DeviceIdentifier.h"

#include "core/Uuid.h"

namespace mivora {

DeviceIdentifier::DeviceIdentifier(std::shared_ptr<KeychainService> keychainService, QSettings &store)
    : m_keychainService(std::move(keychainService))
    , m_store(&store)
{ }

DeviceIdentifier::~DeviceIdentifier() = default;

QString DeviceIdentifier::storageKey()
{
    return QStringLiteral("chat.mivora.sdk.deviceIdentifier");
}

QString DeviceIdentifier::getDeviceIdentifier()
{
    const std::optional<QString> fromKeychain = m_keychainService->string(storageKey());
    const QVariant stored = m_store->value(storageKey());
    const std::optional<QString> fromStore
        = stored.typeId() == QMetaType::QString ? std::optional(stored.toString()) : std::nullopt;

    // With two copies the keychain's wins and nothing is written, so a different value in the
    // store stays there.
    if (fromKeychain && fromStore)
        return *fromKeychain;
    if (fromKeychain) {
        // Virtual call: an override of the setter also sees these repairs, not only changes asked
        // for by callers.
        setDeviceIdentifier(*fromKeychain);
        return *fromKeychain;
    }
    if (fromStore) {
        setDeviceIdentifier(*fromStore);
        return *fromStore;
    }
    const QString created = uuidString();
    setDeviceIdentifier(created);
    return created;
}

void DeviceIdentifier::resetDeviceIdentifier()
{
    // Both copies have to go: one left behind would be brought back by the next
    // getDeviceIdentifier().
    m_store->remove(storageKey());
    m_keychainService->removeObject(storageKey());
}

void DeviceIdentifier::setDeviceIdentifier(const QString &id)
{
    m_store->setValue(storageKey(), id);
    m_keychainService->set(id, storageKey());
}

} // namespace mivora
