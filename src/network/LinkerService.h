#pragma once

#include "core/Export.h"
#include "core/di/Container.h"

#include <QObject>

#include <memory>

namespace mivora {

// Placeholder until the network subsystem lands: the REST endpoint client's
// one shared object, with no calls yet.
class MIVORA_EXPORT LinkerService : public QObject
{
    Q_OBJECT

public:
    // The one service, created on first use (any thread).
    static std::shared_ptr<LinkerService> shared();

private:
    LinkerService();
};

namespace keys {
// The REST endpoint client (singleton).
MIVORA_EXPORT Factory<LinkerService> linkerService(Container &container = Container::shared());
} // namespace keys

} // namespace mivora
