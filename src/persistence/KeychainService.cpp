/*
 * Forwards typed keychain calls to one wrapper, held by pointer and not owned, so the wrapper must
 * outlive the service. The type of a value picks the wrapper's overload and with it the stored
 * form: archived number, UTF-8 text or unchanged bytes. The service keeps no values of its own, so
 * services over the same wrapper see the same items.
 */
#include "persistence/KeychainService.h"

namespace mivora {

KeychainService::KeychainService(KeychainWrapper &wrapper)
    : m_wrapper(&wrapper)
{ }

KeychainService::~KeychainService() = default;

std::shared_ptr<KeychainService> KeychainService::shared()
{
    // The standard wrapper is a static object, so the pointer stays valid for facades that live
    // long.
    return std::make_shared<KeychainService>(KeychainWrapper::standard());
}

KeychainAccessibility KeychainService::accessibility(const QString &) const
{
    return KeychainAccessibility::afterFirstUnlock;
}

// An absent answer means that no number could be read, which differs from a stored false.
std::optional<bool> KeychainService::bool_(const QString &key) const
{
    return m_wrapper->bool_(key);
}
std::optional<QByteArray> KeychainService::data(const QString &key) const
{
    return m_wrapper->data(key);
}
std::optional<QByteArray> KeychainService::dataRef(const QString &key) const
{
    return m_wrapper->dataRef(key);
}
std::optional<double> KeychainService::double_(const QString &key) const
{
    return m_wrapper->double_(key);
}
std::optional<float> KeychainService::float_(const QString &key) const
{
    return m_wrapper->float_(key);
}
// True for an item of any form, so a typed read of the same key may still answer absent.
bool KeychainService::hasValue(const QString &key) const
{
    return m_wrapper->hasValue(key);
}
std::optional<qint64> KeychainService::integer(const QString &key) const
{
    return m_wrapper->integer(key);
}
std::optional<QString> KeychainService::string(const QString &key) const
{
    return m_wrapper->string(key);
}
bool KeychainService::removeObject(const QString &key)
{
    return m_wrapper->removeObject(key);
}
bool KeychainService::removeAllKeys()
{
    return m_wrapper->removeAllKeys();
}

bool KeychainService::set(bool value, const QString &key)
{
    return m_wrapper->set(value, key);
}
bool KeychainService::set(const QByteArray &value, const QString &key)
{
    return m_wrapper->set(value, key);
}
bool KeychainService::set(double value, const QString &key)
{
    return m_wrapper->set(value, key);
}
bool KeychainService::set(float value, const QString &key)
{
    return m_wrapper->set(value, key);
}
bool KeychainService::set(qint64 value, const QString &key)
{
    return m_wrapper->set(value, key);
}
bool KeychainService::set(const QString &value, const QString &key)
{
    return m_wrapper->set(value, key);
}

} // namespace mivora
