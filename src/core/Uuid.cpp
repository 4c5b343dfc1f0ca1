/*
 * Makes random identifiers; QUuid writes lower-case hex, so the text is upper-cased.
 */
#include "core/Uuid.h"

#include <QUuid>

namespace mivora {

QString uuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace mivora
