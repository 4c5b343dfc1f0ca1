#pragma once

#include "core/Export.h"
#include "media/Audio.h"
#include "media/Feedback.h"

namespace mivora {

// The sound `name` of the library's bundle, else the system sound `fallback`.
MIVORA_EXPORT AnyFeedback bundledSoundOr(const QString &name, SystemSound fallback);

} // namespace mivora
