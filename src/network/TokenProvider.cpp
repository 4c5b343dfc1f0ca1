/*
 * Gives the token errors their texts and defines the destructors of both provider interfaces.
 */
#include "network/TokenProvider.h"

namespace mivora {

// The number is the enumerator's value: notSet reads "error 0", refreshNeeded "error 1".
TokenManagerError::TokenManagerError(Kind kind)
    : Error(QStringLiteral("The operation couldn’t be completed. (MivoraChatSDK.TokenManagerError error %1.)")
                .arg(int(kind)))
    , m_kind(kind)
{ }

QString TokenManagerError::description() const
{
    return m_kind == Kind::notSet ? QStringLiteral("notSet") : QStringLiteral("refreshNeeded");
}

TokenProvider::~TokenProvider() = default;

SyncTokenProvider::~SyncTokenProvider() = default;

} // namespace mivora
