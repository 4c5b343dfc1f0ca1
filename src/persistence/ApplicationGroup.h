#pragma once

#include "core/Export.h"

#include <QString>

#include <optional>

namespace mivora {

// The app-group identifier of the shared SDK entry object: the keychain access
// group of the chat's items and the name of the file store's folder. The entry
// object records it here when it is created (absent when it was given none);
// until then the entry object does not exist. Any thread.
class MIVORA_EXPORT ApplicationGroup
{
public:
    static void configure(std::optional<QString> identifier);
    // Whether an entry object has recorded its app group (or the lack of one).
    static bool isConfigured();
    // The recorded identifier; absent before configure() or when none was given.
    static std::optional<QString> identifier();
    // Back to "not configured" (tests).
    static void reset();
};

} // namespace mivora
