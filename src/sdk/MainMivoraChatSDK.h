#pragma once

#include "core/Export.h"

#include <QObject>

#include <memory>

namespace mivora {

class ChatClient;
class ChatTheme;

// Placeholder until the SDK subsystem lands: the entry object holds a chat
// client and a theme; creating it makes it the process-wide shared entry
// object (MivoraChatProvider::defaultValue()). Create it on the GUI thread.
class MIVORA_EXPORT MainMivoraChatSDK : public QObject
{
    Q_OBJECT

public:
    // Builds the entry object over a client and a theme and makes it the shared one.
    static std::shared_ptr<MainMivoraChatSDK> create(std::shared_ptr<ChatClient> chatClient,
                                                     std::shared_ptr<ChatTheme> theme);
    ~MainMivoraChatSDK() override;

    std::shared_ptr<ChatClient> chatClient() const { return chatClient_; }
    void setChatClient(std::shared_ptr<ChatClient> chatClient) { chatClient_ = std::move(chatClient); }
    std::shared_ptr<ChatTheme> theme() const { return theme_; }
    void setTheme(std::shared_ptr<ChatTheme> theme) { theme_ = std::move(theme); }

private:
    MainMivoraChatSDK(std::shared_ptr<ChatClient> chatClient, std::shared_ptr<ChatTheme> theme);

    std::shared_ptr<ChatClient> chatClient_;
    std::shared_ptr<ChatTheme> theme_;
};

} // namespace mivora
