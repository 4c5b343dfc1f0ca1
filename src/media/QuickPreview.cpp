/*
 * Passes a URL between QML and the parent item's environment binding, keeping no copy here and
 * writing an empty URL as no value.
 */
#include "media/QuickPreview.h"

#include "ui/Environment.h"

namespace mivora {

QuickPreview::QuickPreview(QObject *parent)
    : QObject(parent)
{ }

QUrl QuickPreview::url() const
{
    return Environment::quickPreviewOf(item()).value().value_or(QUrl());
}

void QuickPreview::setUrl(const QUrl &url)
{
    Environment::quickPreviewOf(item()).setValue(url.isEmpty() ? std::nullopt : std::optional<QUrl>(url));
    emit urlChanged();
}

} // namespace mivora

#include "moc_QuickPreview.cpp"
