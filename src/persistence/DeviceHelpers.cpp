#include "persistence/DeviceHelpers.h"

#include "core/Console.h"
#include "logging/SecretMask.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QUuid>

namespace mivora {

QString Device::deviceId()
{
    // No vendor identifier here: always the settings' identifier.
    console::print(QStringLiteral("Unable to retrieve device ID."));
    QSettings defaults;
    const QVariant stored = defaults.value(QStringLiteral("deviceID"));
    if (stored.typeId() == QMetaType::QString) {
        const QString id = stored.toString();
        console::print(QStringLiteral("UserDefaults Device ID: ") + SecretMask::mask(id));
        return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(QStringLiteral("deviceID"), id);
    console::print(QStringLiteral("NEW UserDefaults Device ID: ") + SecretMask::mask(id));
    return id;
}

bool Device::isIPad()
{
    return false;
}

bool Device::isIPhone()
{
    return false;
}

QScreen *Screen::mainScreen()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                         : nullptr;
}

DeviceOrientation Screen::orientation()
{
    QScreen *screen = mainScreen();
    if (!screen)
        return DeviceOrientation::portrait;
    const QRect space(QPoint(0, 0), screen->size());
    const QTransform toFixed
        = screen->transformBetween(screen->orientation(), screen->nativeOrientation(), space);
    return orientation(toFixed.map(QPointF(0, 0)));
}

DeviceOrientation Screen::orientation(QPointF origin)
{
    const bool x = !qFuzzyIsNull(origin.x());
    const bool y = !qFuzzyIsNull(origin.y());
    if (!x && !y)
        return DeviceOrientation::portrait;
    if (!x)
        return DeviceOrientation::landscapeRight;
    if (!y)
        return DeviceOrientation::landscapeLeft;
    return DeviceOrientation::portraitUpsideDown;
}

SwiftPreviewInspector::~SwiftPreviewInspector() = default;

bool SwiftPreviewInspector::isSwiftUIPreview() const
{
    return ProcessInfo::isSwiftUIPreviewProcess();
}

ProcessInfo::ProcessInfo(QProcessEnvironment environment)
    : m_environment(std::move(environment))
{ }

bool ProcessInfo::isSwiftUIPreviewProcess()
{
    return qEnvironmentVariable("XCODE_RUNNING_FOR_PREVIEWS") == QLatin1String("1");
}

bool ProcessInfo::isSwiftUIPreview() const
{
    return m_environment.value(QStringLiteral("XCODE_RUNNING_FOR_PREVIEWS")) == QLatin1String("1");
}

BundleInfo BundleInfo::main()
{
    QVariantMap info;
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QString name = QGuiApplication::applicationDisplayName(); !name.isEmpty())
            info.insert(QStringLiteral("CFBundleDisplayName"), name);
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (const QVariant build = app->property("buildNumber"); build.isValid())
            info.insert(QStringLiteral("CFBundleVersion"), build);
    }
    return BundleInfo(std::move(info));
}

QString BundleInfo::text(const QString &key, const QString &fallback) const
{
    const QVariant value = m_info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QString BundleInfo::buildNumber() const
{
    return text(QStringLiteral("CFBundleVersion"), QString());
}

QString BundleInfo::displayName() const
{
    return text(QStringLiteral("CFBundleDisplayName"), QStringLiteral("-"));
}

QString BundleInfo::versionNumber() const
{
    return text(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.0.0"));
}

} // namespace mivora
