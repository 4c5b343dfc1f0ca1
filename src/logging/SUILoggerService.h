#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/ChatLogger.h"

#include <QObject>

#include <array>
#include <memory>

namespace mivora {

class SUILoggerService;

// The logging keys of the container.
namespace keys {
// The logger service (singleton).
MIVORA_EXPORT Factory<SUILoggerService> loggerService(Container &container = Container::shared());
// The five scoped loggers (cached): the logger service's loggers.
MIVORA_EXPORT Factory<ChatLogger> global(Container &container = Container::shared());
MIVORA_EXPORT Factory<ChatLogger> ui(Container &container = Container::shared());
MIVORA_EXPORT Factory<ChatLogger> keychain(Container &container = Container::shared());
MIVORA_EXPORT Factory<ChatLogger> socket(Container &container = Container::shared());
MIVORA_EXPORT Factory<ChatLogger> network(Container &container = Container::shared());
} // namespace keys

// The holder of the five scoped loggers. Its fields resolve their loggers
// from Container::shared() when the service is built, so the service and every
// injected logger field share the same five loggers.
//
// Log through sharedLoggerService():
//     sharedLoggerService().network->info(QStringLiteral("..."));
class MIVORA_EXPORT SUILoggerService : public QObject
{
    Q_OBJECT

public:
    // The one service, resolved through the container's "loggerService"
    // registration (never built past it). Any thread.
    static std::shared_ptr<SUILoggerService> shared();

    Injected<ChatLogger> global {&keys::global};
    Injected<ChatLogger> ui {&keys::ui};
    Injected<ChatLogger> keychain {&keys::keychain};
    Injected<ChatLogger> socket {&keys::socket};
    Injected<ChatLogger> network {&keys::network};

    // The five fields, in scope order.
    std::array<Injected<ChatLogger>, 5> loggers() const { return {global, ui, keychain, socket, network}; }

    // The logger of a scope.
    std::shared_ptr<ChatLogger> logger(SUILogScope scope) const;

    // The factory of the loggerService key (its default, and what the program
    // registers): gives each scope key of `container` that has no registered
    // factory one that makes a new logger of its scope (cached), then returns
    // the one service, built on first use after the scope factories are in
    // place. Read the service through shared(), never through this.
    static std::shared_ptr<SUILoggerService> provide(Container &container);

private:
    SUILoggerService();

    // Builds the process's one service, once, under the container lock.
    static std::shared_ptr<SUILoggerService> createShared();
};

// The process's logger service, resolved once through the shared container's
// loggerService key. Any thread.
MIVORA_EXPORT SUILoggerService &sharedLoggerService();

} // namespace mivora
