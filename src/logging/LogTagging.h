#pragma once

#include "core/Export.h"

#include <QString>

#include <memory>

namespace mivora {

// A tag a log event may carry; the tag filter selects events by `value()`.
// The library defines no tag of its own: callers bring theirs.
class MIVORA_EXPORT LogTagging
{
public:
    virtual ~LogTagging();
    virtual QString value() const = 0;
};

using LogTag = std::shared_ptr<const LogTagging>;

} // namespace mivora
