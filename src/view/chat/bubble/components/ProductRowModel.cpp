/*
 * Joins two sources for one product card: the attachment gives the name, price, picture and page,
 * and the row state's message gives the text, time and status mark. Nothing derived is stored; the
 * getters compute on each read, and the single changed() signal makes QML read them all again.
 * Either source can be null, in which case its getters return empty values.
 */
#include "view/chat/bubble/components/ProductRowModel.h"

#include "core/InlineMarkdown.h"
#include "core/Urls.h"
#include "logging/SUILoggerService.h"
#include "ui/Environment.h"
#include "ui/OpenUrlAction.h"
#include "ui/StandardButtonType.h"

namespace mivora {

ProductRowModel::ProductRowModel(QObject *parent)
    : QObject(parent)
{ }

void ProductRowModel::setAttachment(const AttachmentRef &attachment)
{
    if (attachment == m_attachment)
        return;
    m_attachment = attachment;
    Q_EMIT changed();
}

void ProductRowModel::setRowState(AttachmentRowState *state)
{
    if (state == m_state)
        return;
    // Stops the previous state's status changes from refreshing this card once it shows another
    // message.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    // The mark follows the message's status.
    if (m_state)
        connect(m_state, &AttachmentRowState::statusChanged, this, &ProductRowModel::changed);
    Q_EMIT changed();
}

std::shared_ptr<ProductAttachment> ProductRowModel::attachment() const
{
    return m_attachment.get() ? m_attachment.get()->as<ProductAttachment>() : nullptr;
}

std::shared_ptr<ChatMessage> ProductRowModel::message() const
{
    return m_state ? m_state->message().get() : nullptr;
}

QString ProductRowModel::messageHtml() const
{
    const std::shared_ptr<ChatMessage> message = this->message();
    if (!message || !message->text)
        return QString();
    return InlineMarkdown::html(*message->text);
}

QString ProductRowModel::name() const
{
    const std::shared_ptr<ProductAttachment> product = attachment();
    return product ? product->name : QString();
}

QString ProductRowModel::price() const
{
    const std::shared_ptr<ProductAttachment> product = attachment();
    return product ? product->price : QString();
}

QUrl ProductRowModel::imageSource() const
{
    const std::shared_ptr<ProductAttachment> product = attachment();
    if (!product)
        return QUrl();
    // Parsing comes first, then the scheme test. An address with a file or ftp scheme, or with
    // none, gives an empty URL just as unparsable text does.
    const std::optional<QUrl> url = urls::fromString(product->urlImage);
    if (!url)
        return QUrl();
    const QString scheme = url->scheme().toLower();
    return scheme == u"http" || scheme == u"https" ? *url : QUrl();
}

bool ProductRowModel::showsCaption() const
{
    // True only with a message present. time() and flagStatus() rely on this when they use
    // message() without a null check of their own.
    const std::shared_ptr<ChatMessage> message = this->message();
    return message && message->type == MsgBound::inbound;
}

QString ProductRowModel::time() const
{
    return showsCaption() ? message()->time() : QString();
}

QString ProductRowModel::flagStatus() const
{
    // No status, no mark: as the bubble's own caption.
    if (!showsCaption() || !message()->status)
        return QString();
    return message()->status->rawValue();
}

QString ProductRowModel::detailsTitle() const
{
    return standardButton::localizedTitle(QStringLiteral("Подробнее"));
}

QUrl ProductRowModel::productUrl() const
{
    const std::shared_ptr<ProductAttachment> product = attachment();
    // A missing product and an unparsable address both end as an empty QUrl, so callers need only
    // isValid().
    return product ? urls::fromString(product->urlProduct).value_or(QUrl()) : QUrl();
}

bool ProductRowModel::openProductPage(const OpenUrlAction &open) const
{
    const QUrl url = productUrl();
    // The && keeps `open` from being called with an invalid link; the result is then false.
    return url.isValid() && open(url);
}

bool ProductRowModel::openProductPage(QQuickItem *from) const
{
    // Without an item there is no environment to ask, so a default-constructed action is used.
    return openProductPage(from ? Environment::openUrlOf(from) : OpenUrlAction());
}

void ProductRowModel::appeared() const
{
    const std::shared_ptr<ProductAttachment> product = attachment();
    if (!product)
        return;
    m_attachment.logWithJson(
        QStringLiteral("ProductRow: onAppeared with ") + toString(product->type) + QStringLiteral(" attachment "));
}

} // namespace mivora

#include "moc_ProductRowModel.cpp"
