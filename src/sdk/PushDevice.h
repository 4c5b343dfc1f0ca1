#pragma once

#include "core/Export.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace mivora {

// A push device as handed to MainMivoraChatSDK::addDevice: the token as
// lower-case hexadecimal text and the push provider ("apn"). A secret: log
// deviceId only masked. A plain value; any thread.
class MIVORA_EXPORT PushDevice
{
public:
    PushDevice(QString deviceId, QString pushProvider, std::optional<QString> providerName = std::nullopt);

    // Two lower-case hexadecimal digits per token byte, in order; provider "apn".
    static PushDevice apn(const QByteArray &token, std::optional<QString> providerName = std::nullopt);

    const QString &deviceId() const { return m_deviceId; }
    const QString &pushProvider() const { return m_pushProvider; }
    const std::optional<QString> &providerName() const { return m_providerName; }

    friend bool operator==(const PushDevice &, const PushDevice &) = default;

private:
    QString m_deviceId;
    QString m_pushProvider;
    std::optional<QString> m_providerName;
};

} // namespace mivora
