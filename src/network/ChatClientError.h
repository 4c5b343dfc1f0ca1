#pragma once

#include "core/Error.h"

#include <QString>

#include <optional>

namespace mivora {

// A load of the chat client failed: the widget settings, the sessions or the
// threads (carrying the URL text of the call), an invalid token or a missing
// app group. The localised description is the generic one. A plain value.
class MIVORA_EXPORT ChatClientError : public Error
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind {
        failedToLoadAppSettings,
        failedToLoadSessions,
        failedToLoadThreads,
        invalidToken,
        appGroupNotConfigured,
    };

    static ChatClientError failedToLoadAppSettings(std::optional<QString> url);
    static ChatClientError failedToLoadSessions(std::optional<QString> url);
    static ChatClientError failedToLoadThreads(std::optional<QString> url);
    static ChatClientError invalidToken() { return ChatClientError(Kind::invalidToken, std::nullopt); }
    static ChatClientError appGroupNotConfigured()
    {
        return ChatClientError(Kind::appGroupNotConfigured, std::nullopt);
    }

    Kind kind() const { return m_kind; }
    const std::optional<QString> &url() const { return m_url; }
    // "failedToLoadSessions(url: \"https://…\")", "invalidToken".
    QString description() const override;

    friend bool operator==(const ChatClientError &a, const ChatClientError &b)
    {
        return a.m_kind == b.m_kind && a.m_url == b.m_url;
    }

private:
    ChatClientError(Kind kind, std::optional<QString> url);

    Kind m_kind;
    std::optional<QString> m_url;
};

} // namespace mivora
