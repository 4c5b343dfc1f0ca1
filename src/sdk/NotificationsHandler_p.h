#pragma once

#include "core/Export.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace mivora::detail {

// The delegate's answer to a response: awaits `handle()` (when given), then
// calls `completionHandler` exactly once, also when the handling throws (its
// error goes to the escaped error reporter). GUI thread.
MIVORA_EXPORT QCoro::Task<> handleThenComplete(
    std::function<QCoro::Task<>()> handle, std::function<void()> completionHandler);

} // namespace mivora::detail
