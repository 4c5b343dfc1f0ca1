#pragma once

#include "core/Export.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace mivora {

// The keys of the library's localised texts; the raw value of a case is its
// key in the string tables (Bundle::localizedString).
enum class LocaleString {
    appName,
    block,
    chatTypeHint,
    conversationEnded,
    conversationProceeding,
    conversationStarted,
    debug,
    delete_,
    errorOccurredWhileDownloadingFileFromServer,
    errorOccurredWhileOpeningFile,
    errorToFetchTime,
    errorToSendMessage,
    fileSizeExceedLimit,
    form,
    formatFilesize,
    gaEvent,
    gtmEvent,
    isNoAppOpenThisFile,
    loading,
    menu,
    openGallery,
    openLinker,
    operatorDisconnected,
    operatorJoined,
    postback,
    rateAgent,
    rateBot,
    read,
    retry,
    selectAppOpenFile,
    selectFile,
    sendFile,
    takePhoto,
    textCopiedClipboard,
    typing,
    uploadError,
    waitingForInternet,
    waitingForServer,
    waitingPushToken,
    yesterday,
    youReceivedNewMessage,
    chatConnected,
    messageAccepted,
};

inline constexpr int localeStringCount = 43;

// The key text of `key`, e.g. "mivora_chat_typing".
MIVORA_EXPORT QString toString(LocaleString key);
// The case whose key text is exactly `text` (case-sensitive).
MIVORA_EXPORT std::optional<LocaleString> localeStringFromString(QStringView text);

// The text of `key` in the user's language; `fallback` (else the key text)
// when the tables have none. Any thread.
MIVORA_EXPORT QString localized(LocaleString key, const QString &fallback = {});

inline size_t qHash(LocaleString key, size_t seed = 0) noexcept
{
    return ::qHash(toString(key), seed);
}

} // namespace mivora
