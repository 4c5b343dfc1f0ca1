/*
 * Holds the signed-in user's id in one never-deleted record and signals only a real change of it.
 */
#include "session/SignedInUser.h"

namespace mivora {

SignedInUser &SignedInUser::shared()
{
    static auto *made = new SignedInUser;
    return *made;
}

void SignedInUser::set(const QString &userId)
{
    if (m_userId == userId)
        return;
    m_userId = userId;
    Q_EMIT switched();
}

} // namespace mivora

#include "moc_SignedInUser.cpp"
