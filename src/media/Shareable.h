#pragma once

#include "core/Export.h"
#include "platform/picker/ItemProvider.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>

#include <concepts>
#include <memory>
#include <ranges>

class QQuickItem;

namespace mivora {

// Content handed on as item providers. Content held in memory is first written
// to a new file named by a fresh UUID with its kind's extension, in a private
// folder (0700, files 0600) under the library's temporary folder; the provider
// owns that file and removes it when its last copy goes. The first file written
// in a process removes, on a worker, the files older than a day that earlier
// runs left. Synchronous, on the caller's thread.
namespace shareable {

// Text: "txt", written as UTF-8; nothing when it cannot be written.
MIVORA_EXPORT QString pathExtensionTXT(const QString &text);
MIVORA_EXPORT std::shared_ptr<ItemProvider> itemProvider(const QString &text);
// Text has no pathExtension (it is no Shareable), nor does it pass for a URL.
QString pathExtension(const QString &) = delete;

// A URL: its own extension; a provider for the file itself, nothing written
// (nothing for a URL that is not a local file).
MIVORA_EXPORT QString pathExtension(const QUrl &url);
MIVORA_EXPORT std::shared_ptr<ItemProvider> itemProvider(const QUrl &url);

// A bitmap: "jpg" whatever it came from; the JPEG at quality 0.8. Nothing when
// the image cannot be encoded or the file cannot be written.
MIVORA_EXPORT QString pathExtension(const QImage &image);
MIVORA_EXPORT std::shared_ptr<ItemProvider> itemProvider(const QImage &image);

// A QML view, drawn by an ImageRenderer with its defaults: "jpg", as the bitmap.
// GUI thread.
MIVORA_EXPORT QString pathExtension(QQuickItem *view);
MIVORA_EXPORT std::shared_ptr<ItemProvider> itemProvider(QQuickItem *view);

// The folder of the written files.
MIVORA_EXPORT QString folderPath();
// Removes the folder's files last changed before `cutoff`. Any thread.
MIVORA_EXPORT void purgeLeftovers(const QDateTime &cutoff);

} // namespace shareable

// Content with a file extension and an item provider.
template<typename T>
concept Shareable = requires(const T &content) {
    { shareable::pathExtension(content) } -> std::convertible_to<QString>;
    { shareable::itemProvider(content) } -> std::convertible_to<std::shared_ptr<ItemProvider>>;
};

// Shareable content to hand on together.
template<std::ranges::random_access_range Collection>
    requires Shareable<std::ranges::range_value_t<Collection>>
struct ActivityItem
{
    Collection data;
};

} // namespace mivora
