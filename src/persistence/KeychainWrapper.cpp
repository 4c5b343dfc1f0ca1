/*
 * Turns typed reads and writes into byte operations on a keychain backend, addressing an item by
 * service name, optional access group and key. Calls for a single key go through query first,
 * which refuses keys that could hit a wrong item. Numbers and booleans travel as an archived
 * KeychainNumber and text as UTF-8, and both end in the virtual data and byte-wise set, so
 * overriding those two redirects the typed calls as well.
 */
#include "persistence/KeychainWrapper.h"

#include "core/Bundle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringDecoder>

namespace mivora {

KeychainWrapper::KeychainWrapper(
    QString serviceName, std::optional<QString> accessGroup, std::shared_ptr<KeychainBackend> backend)
    : m_serviceName(std::move(serviceName))
    , m_accessGroup(std::move(accessGroup))
    , m_backend(std::move(backend))
{ }

KeychainWrapper::~KeychainWrapper() = default;

KeychainWrapper &KeychainWrapper::standard()
{
    // The service name is worked out once, on the first call. The application's desktop file name,
    // name and domain must be set before then, as later changes do not reach this wrapper.
    static KeychainWrapper wrapper(defaultServiceName());
    return wrapper;
}

QString KeychainWrapper::fallbackServiceName()
{
    return Bundle::framework().identifier();
}

QString KeychainWrapper::defaultServiceName()
{
    // The suffix has eight characters: "org.example.chat.desktop" becomes "org.example.chat".
    QString id = QGuiApplication::desktopFileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    if (!id.isEmpty())
        return id;
    const QString name = QCoreApplication::applicationName();
    const QString domain = QCoreApplication::organizationDomain();
    if (!domain.isEmpty() && !name.isEmpty()) {
        // The domain "example.org" and the name "chat" give "org.example.chat". Empty parts from
        // stray dots are dropped.
        QStringList parts = domain.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        std::reverse(parts.begin(), parts.end());
        return parts.join(QLatin1Char('.')) + QLatin1Char('.') + name;
    }
    return name.isEmpty() ? fallbackServiceName() : name;
}

std::shared_ptr<KeychainBackend> KeychainWrapper::backend() const
{
    return m_backend ? m_backend : KeychainBackend::shared();
}

std::optional<KeychainQuery> KeychainWrapper::query(const QString &key) const
{
    // Such a key would be cut or changed on its way to the keychain and could
    // address another key's item.
    if (key.contains(QChar(u'\0')) || !key.isValidUtf16())
        return std::nullopt;
    return KeychainQuery {m_serviceName, m_accessGroup, key};
}

std::optional<QByteArray> KeychainWrapper::data(const QString &key) const
{
    const auto q = query(key);
    if (!q)
        return std::nullopt;
    KeychainRead result = backend()->read(*q);
    if (!result.found())
        return std::nullopt;
    return result.data;
}

std::optional<QByteArray> KeychainWrapper::dataRef(const QString &key) const
{
    const auto q = query(key);
    if (!q)
        return std::nullopt;
    KeychainRead result = backend()->reference(*q);
    if (!result.found())
        return std::nullopt;
    return result.data;
}

bool KeychainWrapper::hasValue(const QString &key) const
{
    // Reads the whole value, and an item of any form counts.
    return data(key).has_value();
}

std::optional<QString> KeychainWrapper::string(const QString &key) const
{
    const std::optional<QByteArray> bytes = data(key);
    // Without the archive test, a stored number whose bytes happened to be valid UTF-8 would come
    // back as text.
    if (!bytes || keychain_archive::isArchive(*bytes))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<KeychainNumber> KeychainWrapper::number(const QString &key) const
{
    return object<KeychainNumber>(key);
}

std::optional<qint64> KeychainWrapper::integer(const QString &key) const
{
    const auto value = number(key);
    // The stored kind need not be an integer: a stored double of 2.9 reads as 2.
    return value ? std::optional(value->integerValue()) : std::nullopt;
}

std::optional<double> KeychainWrapper::double_(const QString &key) const
{
    const auto value = number(key);
    return value ? std::optional(value->doubleValue()) : std::nullopt;
}

std::optional<float> KeychainWrapper::float_(const QString &key) const
{
    const auto value = number(key);
    return value ? std::optional(value->floatValue()) : std::nullopt;
}

std::optional<bool> KeychainWrapper::bool_(const QString &key) const
{
    const auto value = number(key);
    // Any stored number will do: an integer 5 reads as true.
    return value ? std::optional(value->boolValue()) : std::nullopt;
}

bool KeychainWrapper::set(qint64 value, const QString &key)
{
    // The KeychainNumber picks the template overload, which archives it and passes the bytes to
    // the byte-wise set.
    return set(KeychainNumber(value), key);
}

bool KeychainWrapper::set(float value, const QString &key)
{
    return set(KeychainNumber(value), key);
}

bool KeychainWrapper::set(double value, const QString &key)
{
    return set(KeychainNumber(value), key);
}

bool KeychainWrapper::set(bool value, const QString &key)
{
    return set(KeychainNumber(value), key);
}

bool KeychainWrapper::set(const QString &value, const QString &key)
{
    // An unpaired surrogate would be replaced during the conversion, and the text read back would
    // differ from the one given.
    if (!value.isValidUtf16())
        return false;
    return set(value.toUtf8(), key);
}

bool KeychainWrapper::set(const QByteArray &value, const QString &key)
{
    const auto q = query(key);
    // For a refused key the backend is not called at all.
    return q && backend()->write(*q, value);
}

QString KeychainWrapper::writeFailureReason() const
{
    // Asks for the backend's state now, not at the time of the write, so call it right after the
    // failure.
    return backend()->isAvailable() ? QStringLiteral("the keychain refused the write")
                                    : QStringLiteral("no Secret Service was found on the session bus");
}

bool KeychainWrapper::removeObject(const QString &key)
{
    const auto q = query(key);
    return q && backend()->remove(*q);
}

bool KeychainWrapper::removeAllKeys()
{
    return backend()->removeAll(m_serviceName, m_accessGroup);
}

void KeychainWrapper::wipeKeychain()
{
    // Works on the process-wide backend and on the default service name as computed now, not on
    // the name or backend of any wrapper.
    KeychainBackend::shared()->removeAll(defaultServiceName(), std::nullopt);
}

} // namespace mivora
