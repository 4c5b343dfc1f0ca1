#pragma once

// While a LocalZoneReadOnce lives on a thread, Iso8601's texts in the user's
// time zone written on that thread read the zone once, when it is made,
// rather than on each call (the C library looks at the zone file again on
// each of those): for many dates written at once, as a save of a chat does.
// The texts are those the calls without it write at that moment.

#include "core/Export.h"

namespace mivora {

class MIVORA_EXPORT LocalZoneReadOnce
{
public:
    LocalZoneReadOnce();
    ~LocalZoneReadOnce();
    LocalZoneReadOnce(const LocalZoneReadOnce &) = delete;
    LocalZoneReadOnce &operator=(const LocalZoneReadOnce &) = delete;
};

} // namespace mivora
