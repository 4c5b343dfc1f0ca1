#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "core/di/Injected.h"
#include "logging/ChatLogger.h"

#include <QObject>

#include <array>
#include <memory>

namespace mivora {

// The holder of the five scoped loggers. Its fields resolve their loggers
// from Container::shared() when the service is built, so the service and every
// injected logger field share the same five loggers.
//
// Log through sharedLoggerService() (core/di/Container.h):
//     sharedLoggerService().network->info(QStringLiteral("..."));
class MIVORA_EXPORT SUILoggerService : public QObject
{
    Q_OBJECT

public:
    // The one service, resolved through the container's "loggerService"
    // registration (never built past it). Any thread.
    static std::shared_ptr<SUILoggerService> shared();

    Injected<ChatLogger> global{&Container::global};
    Injected<ChatLogger> ui{&Container::ui};
    Injected<ChatLogger> keychain{&Container::keychain};
    Injected<ChatLogger> socket{&Container::socket};
    Injected<ChatLogger> network{&Container::network};

    // The five fields, in scope order.
    std::array<Injected<ChatLogger>, 5> loggers() const { return {global, ui, keychain, socket, network}; }

    // The logger of a scope.
    std::shared_ptr<ChatLogger> logger(SUILogScope scope) const;

private:
    friend class Container;
    SUILoggerService();

    // Builds the process's one service, once, under the container lock. The
    // scope loggers' factories are in place before its fields resolve.
    static std::shared_ptr<SUILoggerService> createShared();
};

} // namespace mivora
