// The running process and the host application's bundle.
#pragma once

#include "core/Export.h"

#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

namespace mivora {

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
