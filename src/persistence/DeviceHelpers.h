#pragma once

#include "core/Export.h"
#include "core/OrientationManager.h"

#include <QPointF>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QVariantMap>

class QScreen;

namespace mivora {

// The device the library runs on.
class MIVORA_EXPORT Device
{
public:
    // A device identifier kept under "deviceID" in the application's standard
    // settings (an upper-case UUID text, made and stored on first use). There is
    // no vendor identifier on this platform. Prints what it found on standard
    // output, the identifier masked. Any thread.
    static QString deviceId();
    // The device is a tablet / a phone: neither, on a desktop.
    static bool isIPad();
    static bool isIPhone();
};

// The main screen and its orientation. GUI thread.
class MIVORA_EXPORT Screen
{
public:
    // The primary screen; null before the GUI application exists.
    static QScreen *mainScreen();
    // The orientation of the main screen against its fixed (native) space;
    // portrait when the two are the same or there is no screen.
    static DeviceOrientation orientation();
    // The same, given where the screen's origin lies in its fixed space.
    static DeviceOrientation orientation(QPointF originInFixedSpace);
};

// Something that can tell whether it runs inside the design-time preview.
class MIVORA_EXPORT SwiftPreviewInspector
{
public:
    virtual ~SwiftPreviewInspector();
    // By default, whether this process runs in the preview.
    virtual bool isSwiftUIPreview() const;
};

// The process's environment.
class MIVORA_EXPORT ProcessInfo : public SwiftPreviewInspector
{
public:
    explicit ProcessInfo(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    // Whether this process runs in the preview: "XCODE_RUNNING_FOR_PREVIEWS" is "1".
    static bool isSwiftUIPreviewProcess();
    // The same test on this instance's environment.
    bool isSwiftUIPreview() const override;

private:
    QProcessEnvironment m_environment;
};

// Version texts of an application bundle, read from its info dictionary.
class MIVORA_EXPORT BundleInfo
{
public:
    explicit BundleInfo(QVariantMap infoDictionary)
        : m_info(std::move(infoDictionary))
    { }
    // The host application: "CFBundleShortVersionString" is its version,
    // "CFBundleDisplayName" its display name, "CFBundleVersion" the
    // "buildNumber" property of the application object, each when set.
    static BundleInfo main();

    const QVariantMap &infoDictionary() const { return m_info; }
    // "CFBundleVersion", else the empty text.
    QString buildNumber() const;
    // "CFBundleDisplayName", else "-".
    QString displayName() const;
    // "CFBundleShortVersionString", else "0.0.0".
    QString versionNumber() const;

private:
    QString text(const QString &key, const QString &fallback) const;
    QVariantMap m_info;
};

} // namespace mivora
