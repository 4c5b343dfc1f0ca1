/*
 * Supplies an identifier for this device, read from the default QSettings or created and saved
 * there, and fixed negative answers to the two form checks.
 */
#include "persistence/DeviceHelpers.h"

#include "core/Console.h"
#include "core/Uuid.h"
#include "logging/SecretMask.h"

#include <QSettings>

namespace mivora {

QString CurrentDevice::deviceId()
{
    // No vendor identifier here: always the settings' identifier.
    console::print(QStringLiteral("Unable to retrieve device ID."));
    QSettings defaults;
    const QVariant stored = defaults.value(QStringLiteral("deviceID"));
    // A missing key gives an invalid QVariant, and a value of another type is not converted: both
    // lead to a new identifier stored over it.
    if (stored.typeId() == QMetaType::QString) {
        const QString id = stored.toString();
        console::print(QStringLiteral("UserDefaults Device ID: ") + SecretMask::mask(id));
        return id;
    }
    const QString id = uuidString();
    defaults.setValue(QStringLiteral("deviceID"), id);
    console::print(QStringLiteral("NEW UserDefaults Device ID: ") + SecretMask::mask(id));
    return id;
}

bool CurrentDevice::isIPad()
{
    return false;
}

bool CurrentDevice::isIPhone()
{
    return false;
}

} // namespace mivora
