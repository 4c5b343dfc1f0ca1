/*
 * Keeps one process-wide app-group record behind a mutex. identifier() returns a copy made under
 * the lock, which a later configure() or reset() does not change.
 */
#include "persistence/ApplicationGroup.h"

#include <mutex>

namespace mivora {
namespace {

std::mutex mutex;
// Kept apart from recorded: configure(std::nullopt) records the lack of an identifier, which
// differs from nothing recorded yet.
bool configured = false;
std::optional<QString> recorded;

} // namespace

void ApplicationGroup::configure(std::optional<QString> identifier)
{
    std::lock_guard lock(mutex);
    configured = true;
    recorded = std::move(identifier);
}

bool ApplicationGroup::isConfigured()
{
    std::lock_guard lock(mutex);
    return configured;
}

std::optional<QString> ApplicationGroup::identifier()
{
    std::lock_guard lock(mutex);
    return recorded;
}

void ApplicationGroup::reset()
{
    std::lock_guard lock(mutex);
    configured = false;
    recorded.reset();
}

} // namespace mivora
