/*
 * Decides which stored override factory applies to the running process. The launch arguments,
 * environment and loaded libraries are read once into a process-wide FactoryContext, whose named
 * runtime values setArg and removeArg then change. factoryForCurrentContext matches that context
 * against the overrides in one key's options, arguments first and the simulator or device entry
 * after them. The type tags given to AnyFactory and AnyDecorator here are what their as() checks
 * before it casts.
 */
#include "core/di/FactoryOptions.h"

#include "core/di/RecursiveLock.h"

#include <QCoreApplication>
#include <QFile>

#include <link.h>

#include <cstring>
#include <mutex>

namespace mivora {

namespace {

QStringList launchArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    // Before the application object exists: the kernel's copy of argv.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    QStringList arguments;
    if (!file.open(QIODevice::ReadOnly))
        return arguments;
    // The kernel ends each argument with a NUL, so app NUL -v NUL splits into "app", "-v" and an
    // empty last part, which the loop drops.
    const QByteArray all = file.readAll();
    for (const QByteArray &part : all.split('\0'))
        if (!part.isEmpty())
            arguments.append(QString::fromLocal8Bit(part));
    return arguments;
}

// The Qt test library in the process stands for a test run.
bool testLibraryLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // The name is a path, so the library is matched as a substring. A nonzero return ends
            // the walk at the first match.
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libQt6Test")) {
                *static_cast<bool *>(data) = true;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

FactoryContext makeCurrent()
{
    FactoryContext context;
    context.arguments = launchArguments();
    context.isPreview = qgetenv("XCODE_RUNNING_FOR_PREVIEWS") == "1";
    context.isTest = testLibraryLoaded();
    context.isSimulator = qEnvironmentVariableIsSet("SIMULATOR_UDID");
    return context;
}

} // namespace

AnyFactory::AnyFactory(std::type_index parameterType, std::type_index productType)
    : parameterType_(parameterType)
    , productType_(productType)
{
}

AnyFactory::~AnyFactory() = default;

AnyDecorator::AnyDecorator(std::type_index productType)
    : productType_(productType)
{
}

AnyDecorator::~AnyDecorator() = default;

FactoryContext &FactoryContext::current()
{
    // Initialised once even when threads race for the first call, and never deleted, so it stays
    // usable while static objects are destroyed at exit.
    static auto *context = new FactoryContext(makeCurrent());
    return *context;
}

void FactoryContext::setArg(const QString &arg, const QString &key)
{
    std::lock_guard guard(globalRecursiveLock());
    current().runtimeArguments.insert(key, arg);
}

void FactoryContext::removeArg(const QString &key)
{
    std::lock_guard guard(globalRecursiveLock());
    current().runtimeArguments.remove(key);
}

FactoryContextType::FactoryContextType(Kind kind, QStringList arguments)
    : kind_(kind)
    , arguments_(std::move(arguments))
{
}

FactoryContextType FactoryContextType::arg(const QString &argument)
{
    return {Kind::arg, {argument}};
}

FactoryContextType FactoryContextType::args(const QStringList &arguments)
{
    return {Kind::args, arguments};
}

FactoryContextType FactoryContextType::preview()
{
    return {Kind::preview, {}};
}

FactoryContextType FactoryContextType::test()
{
    return {Kind::test, {}};
}

FactoryContextType FactoryContextType::debug()
{
    return {Kind::debug, {}};
}

FactoryContextType FactoryContextType::simulator()
{
    return {Kind::simulator, {}};
}

FactoryContextType FactoryContextType::device()
{
    return {Kind::device, {}};
}

std::shared_ptr<const AnyFactory> FactoryOptions::factoryForCurrentContext() const
{
    const FactoryContext &context = FactoryContext::current();
    if (argumentContexts && !argumentContexts->isEmpty()) {
        for (const QString &argument : context.arguments)
            if (auto found = argumentContexts->value(argument))
                return found;
        // Values are compared, not keys: after setArg("mock", "mode"), an override stored under
        // "mock" applies. QMap iterates in key order, so with several matches the smallest key
        // wins.
        for (const QString &value : context.runtimeArguments)
            if (auto found = argumentContexts->value(value))
                return found;
    }
    if (contexts && !contexts->isEmpty()) {
        if (context.isSimulator)
            return contexts->value(QStringLiteral("simulator"));
        // A missing entry yields null, so an override stored only for the simulator has no effect
        // here.
        return contexts->value(QStringLiteral("device"));
    }
    return nullptr;
}

} // namespace mivora
