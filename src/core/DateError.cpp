/*
 * Pairs each error kind with a message for the Error base and keeps the kind, so that handlers can
 * branch on it without comparing texts.
 */
#include "core/DateError.h"

namespace mivora {

namespace {

QString describe(DateError::Kind kind)
{
    switch (kind) {
    case DateError::Kind::valueNotFound:
        return QStringLiteral("The data couldn’t be read because it is missing.");
    case DateError::Kind::invalidFormat:
        return QStringLiteral("The date text does not match the expected format.");
    }
    return {};
}

} // namespace

DateError::DateError(Kind kind)
    : Error(describe(kind))
    , m_kind(kind)
{ }

} // namespace mivora
