/*
 * Packs a push token into a comparable value; apn turns the bytes 0x0A 0xFF into the id "0aff",
 * keeping leading zeros.
 */
#include "sdk/PushDevice.h"

namespace mivora {

PushDevice::PushDevice(QString deviceId, QString pushProvider, std::optional<QString> providerName)
    : m_deviceId(std::move(deviceId))
    , m_pushProvider(std::move(pushProvider))
    , m_providerName(std::move(providerName))
{ }

PushDevice PushDevice::apn(const QByteArray &token, std::optional<QString> providerName)
{
    return PushDevice(QString::fromLatin1(token.toHex()), QStringLiteral("apn"), std::move(providerName));
}

} // namespace mivora
