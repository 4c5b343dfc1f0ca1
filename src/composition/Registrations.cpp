// The program's own registrations in the dependency container: the
// composition root, the one place that knows every subsystem's services.
#include "core/di/Container.h"
#include "logging/SUILoggerService.h"
#include "media/Feedbacks.h"
#include "network/LinkerService.h"
#include "ui/OrientationManager.h"

#include <memory>

namespace mivora {

void Container::autoRegister()
{
    auto self = std::static_pointer_cast<Container>(shared_from_this());
    // The scope loggers' factories are in place before the service is built,
    // so building it never runs the scope keys' defaults (which need the
    // service). Factories already there are kept: registering them again would
    // drop the loggers the service holds, and the keys would hand out others.
    keys::loggerService(*this).register_([self] { return SUILoggerService::provide(*self); });
    keys::orientation(*this).register_([] { return OrientationManager::shared(); });
    // The object the views' environment default also gives, not Feedbacks::shared().
    keys::feedbacks(*this).register_([] { return Feedbacks::defaultFeedbacks(); });
    keys::linkerService(*this).register_([] { return LinkerService::shared(); });
}

} // namespace mivora
