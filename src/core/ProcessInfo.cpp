/*
 * Answers whether the process runs for a preview and gathers the application's version, name and
 * build number. BundleInfo::main copies what the application object offers into a map under bundle
 * keys, and the accessors read that map with a fallback for what is absent.
 */
#include "core/ProcessInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace mivora {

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
    // Reads the live process environment, whereas isSwiftUIPreview looks in the environment given
    // to the constructor.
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
    // The display name is taken only when the application object is a GUI one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QString name = QGuiApplication::applicationDisplayName(); !name.isEmpty())
            info.insert(QStringLiteral("CFBundleDisplayName"), name);
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The host sets this as a dynamic property on its application object.
        if (const QVariant build = app->property("buildNumber"); build.isValid())
            info.insert(QStringLiteral("CFBundleVersion"), build);
    }
    return BundleInfo(std::move(info));
}

QString BundleInfo::text(const QString &key, const QString &fallback) const
{
    const QVariant value = m_info.value(key);
    // Values are not converted: a build number stored as an int yields the fallback.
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
