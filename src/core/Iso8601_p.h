#pragma once

// While a LocalZoneSnapshot lives on a thread, Iso8601's texts in the user's
// time zone written on that thread read the zone once, when the snapshot is
// made, rather than on each call (the C library looks at the zone file again on
// each of those): for many dates written at once, as a save of a chat does.
// The texts are those the calls without a snapshot write at that moment.

#include "core/Export.h"

namespace mivora {

class MIVORA_EXPORT LocalZoneSnapshot
{
public:
    LocalZoneSnapshot();
    ~LocalZoneSnapshot();
    LocalZoneSnapshot(const LocalZoneSnapshot &) = delete;
    LocalZoneSnapshot &operator=(const LocalZoneSnapshot &) = delete;
};

} // namespace mivora
