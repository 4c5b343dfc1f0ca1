#pragma once

namespace mivora {

class ChatClientConfig;

// Makes the configuration's user the signed-in one: a current-user
// record that names another user is removed (and the configured user, when it
// carries a push token, is stored in its place), then SignedInUser is told,
// which ends the chats of any other user. Nothing happens to the record or the
// chats when the user stays the same. GUI thread.
void adoptSignedInUser(const ChatClientConfig &config);

} // namespace mivora
