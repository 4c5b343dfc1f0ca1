#pragma once

#include "core/Export.h"
#include "persistence/KeychainArchive.h"
#include "persistence/KeychainNumber.h"
#include "platform/keychain/KeychainBackend.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace mivora {

// Small values kept as keychain items of one service (and optionally one access
// group), read and written by a text key. Numbers and booleans are stored as
// archived numbers, text as its UTF-8 bytes, data unchanged, so a number is never
// read back as text or the other way round. Nothing throws or logs: a read
// answers an absent value, a write a success flag.
// A key with a NUL character or broken UTF-16 addresses no item: reads answer
// absent and writes false.
// Any thread; the backend serialises access.
class MIVORA_EXPORT KeychainWrapper
{
public:
    // Stores both names; touches nothing in the keychain. Without a backend the
    // process-wide one (KeychainBackend::shared()) is used at each call.
    explicit KeychainWrapper(QString serviceName, std::optional<QString> accessGroup = std::nullopt,
        std::shared_ptr<KeychainBackend> backend = nullptr);
    virtual ~KeychainWrapper();

    // The wrapper of the host application's own service, created on first use.
    static KeychainWrapper &standard();
    // The host application's identifier (its desktop file name, else its
    // organisation domain reversed plus its name, else its name), or the fallback
    // service name when there is none.
    static QString defaultServiceName();
    // The service name used when the application has no identifier: the
    // library's own ("mivora.chat.sdk").
    static QString fallbackServiceName();

    const QString &serviceName() const { return m_serviceName; }
    const std::optional<QString> &accessGroup() const { return m_accessGroup; }

    virtual std::optional<bool> bool_(const QString &key) const;
    virtual std::optional<QByteArray> data(const QString &key) const;
    virtual std::optional<double> double_(const QString &key) const;
    virtual std::optional<float> float_(const QString &key) const;
    virtual bool hasValue(const QString &key) const;
    virtual std::optional<qint64> integer(const QString &key) const;
    virtual std::optional<KeychainNumber> number(const QString &key) const;
    // The item's bytes read as an archive of class T; absent when they are not one.
    template<KeychainArchivable T> std::optional<T> object(const QString &key) const
    {
        const std::optional<QByteArray> bytes = data(key);
        return bytes ? unarchive<T>(*bytes) : std::nullopt;
    }
    // The item's bytes as UTF-8 text; absent when they are not valid UTF-8 or
    // are an archive (a number, a boolean or an object).
    virtual std::optional<QString> string(const QString &key) const;
    // A persistent reference to the item (not its value).
    virtual std::optional<QByteArray> dataRef(const QString &key) const;

    virtual bool set(qint64 value, const QString &key);
    bool set(int value, const QString &key) { return set(qint64(value), key); }
    virtual bool set(float value, const QString &key);
    virtual bool set(double value, const QString &key);
    virtual bool set(bool value, const QString &key);
    // False when the text has no lossless UTF-8 form.
    virtual bool set(const QString &value, const QString &key);
    bool set(const char *value, const QString &key) { return set(QString::fromUtf8(value), key); }
    template<KeychainArchivable T> bool set(const T &object, const QString &key)
    {
        const QByteArray bytes = archive(object);
        return !bytes.isEmpty() && set(bytes, key);
    }
    // Adds the item or replaces its value.
    virtual bool set(const QByteArray &value, const QString &key);

    // Deletes the key's item; false when there was none.
    virtual bool removeObject(const QString &key);
    // Deletes every item of the service (and access group); false when there was none.
    virtual bool removeAllKeys();
    // Deletes every item the library keeps for this application (its default
    // service, every access group). Other applications' and the user's own
    // secrets are never touched.
    static void wipeKeychain();

    // Why a write just failed, for messages: "no Secret Service was found on the
    // session bus" when the system store is not there at all, else "the keychain
    // refused the write".
    QString writeFailureReason() const;

private:
    std::optional<KeychainQuery> query(const QString &key) const;
    std::shared_ptr<KeychainBackend> backend() const;

    QString m_serviceName;
    std::optional<QString> m_accessGroup;
    std::shared_ptr<KeychainBackend> m_backend;
};

} // namespace mivora
