/*
 * Keeps the version as a literal compiled into the library.
 */
#include "core/Library.h"

namespace mivora {

QString libraryVersion()
{
    return QStringLiteral("0.1.0");
}

} // namespace mivora
