#include "sdk/UserSwitch_p.h"

#include "logging/SUILoggerService.h"
#include "persistence/Keychain.h"
#include "sdk/ChatClientConfig.h"
#include "sdk/UserCredentials.h"
#include "session/SignedInUser.h"
#include "json/Coding.h"
#include "json/Decoder.h"

namespace mivora {
namespace {

// The identifier the current-user record names; absent without a readable record.
std::optional<QString> recordedUserId()
{
    const std::optional<QByteArray> bytes
        = Keychain::sharedKeychainWrapper().data(UserCredentials::currentUserAccount());
    if (!bytes)
        return std::nullopt;
    try {
        return JSONDecoder().decode<UserCredentials>(*bytes).id();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

void adoptSignedInUser(const ChatClientConfig &config)
{
    const std::shared_ptr<const UserCredentials> &user = config.userCredentials();
    const std::optional<QString> &signedIn = SignedInUser::shared().userId();
    bool another = signedIn && *signedIn != user->id();
    if (const std::optional<QString> recorded = recordedUserId(); recorded && *recorded != user->id()) {
        // Neither the earlier user nor its push token stays current.
        Keychain::sharedKeychainWrapper().removeObject(UserCredentials::currentUserAccount());
        sharedLoggerService().keychain->info(QStringLiteral("Current user record of another user removed"));
        if (user->deviceToken())
            UserCredentials::saveCurrentUser(*user);
        another = true;
    }
    // The earlier user's hash would sign the new user's messages and turn the
    // direction of what they receive until the new user's chat stores its own.
    const QString hashKey = Keychain::Keys(Keychain::Keys::Case::userHash).rawValue();
    if (another && Keychain::sharedKeychainWrapper().removeObject(hashKey))
        sharedLoggerService().keychain->info(QStringLiteral("User hash of another user removed"));
    SignedInUser::shared().set(user->id());
}

} // namespace mivora
