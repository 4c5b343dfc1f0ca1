#pragma once

#include "core/Export.h"

#include <memory>

namespace mivora {

class MainMivoraChatSDK;

// The process-wide shared entry object: empty until an entry object is
// created, then the latest one (held strongly). Any thread.
class MIVORA_EXPORT MivoraChatProvider
{
public:
    static std::shared_ptr<MainMivoraChatSDK> defaultValue();
    static void setDefaultValue(std::shared_ptr<MainMivoraChatSDK> sdk);
};

} // namespace mivora
