#pragma once

#include "core/Export.h"

#include <atomic>
#include <memory>

namespace mivora {

// Cooperative cancellation of one run: the work asks isCancelled() and stops
// when it likes. Copies share the flag. Any thread.
class MIVORA_EXPORT CancellationToken
{
public:
    CancellationToken()
        : m_flag(std::make_shared<std::atomic<bool>>(false))
    { }
    bool isCancelled() const { return m_flag->load(); }
    void cancel() const { m_flag->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace mivora
