#pragma once

#include "core/Export.h"
#include "persistence/KeychainWrapper.h"

#include <memory>

namespace mivora {

// When a keychain item may be read. Items here are always readable once the
// user's keyring has been unlocked after login.
enum class KeychainAccessibility { afterFirstUnlock };

// A thin facade over one KeychainWrapper with the same typed operations; each
// passes the wrapper's answer back unchanged. Any thread.
class MIVORA_EXPORT KeychainService
{
public:
    explicit KeychainService(KeychainWrapper &wrapper);
    virtual ~KeychainService();

    // A new facade over KeychainWrapper::standard() on every call.
    static std::shared_ptr<KeychainService> shared();

    KeychainWrapper &wrapper() const { return *m_wrapper; }

    // Always `afterFirstUnlock`, whatever the key.
    virtual KeychainAccessibility accessibility(const QString &key) const;
    virtual std::optional<bool> bool_(const QString &key) const;
    virtual std::optional<QByteArray> data(const QString &key) const;
    virtual std::optional<QByteArray> dataRef(const QString &key) const;
    virtual std::optional<double> double_(const QString &key) const;
    virtual std::optional<float> float_(const QString &key) const;
    virtual bool hasValue(const QString &key) const;
    virtual std::optional<qint64> integer(const QString &key) const;
    virtual std::optional<QString> string(const QString &key) const;
    virtual bool removeObject(const QString &key);
    virtual bool removeAllKeys();

    virtual bool set(bool value, const QString &key);
    virtual bool set(const QByteArray &value, const QString &key);
    virtual bool set(double value, const QString &key);
    virtual bool set(float value, const QString &key);
    virtual bool set(qint64 value, const QString &key);
    bool set(int value, const QString &key) { return set(qint64(value), key); }
    template<KeychainArchivable T> bool set(const T &object, const QString &key)
    {
        return m_wrapper->set(object, key);
    }
    virtual bool set(const QString &value, const QString &key);
    bool set(const char *value, const QString &key) { return set(QString::fromUtf8(value), key); }

private:
    KeychainWrapper *m_wrapper;
};

} // namespace mivora
