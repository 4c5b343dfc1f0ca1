/*
 * Holds one button's fields and derives from them whether it is a link or sends a postback. Link
 * state, address and label are computed anew at each read, so the setters share one changed
 * signal, emitted even for an equal value. press() follows the same isLink() decision as the
 * label.
 */
#include "view/chat/bubble/RowButtonModel.h"

#include "model/ActionDataSubject.h"
#include "ui/Environment.h"
#include "view/chat/bubble/ButtonCaptions.h"

#include <QQuickItem>

namespace mivora {

namespace {

std::optional<QString> buttonFieldText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant buttonFieldVariant(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

RowButtonModel::RowButtonModel(QObject *parent)
    : QObject(parent)
{ }

void RowButtonModel::setButton(const ButtonInfo &button)
{
    m_button = button;
    Q_EMIT changed();
}

QVariant RowButtonModel::type() const
{
    return m_button.type ? QVariant(m_button.type->rawValue()) : QVariant();
}

void RowButtonModel::setType(const QVariant &type)
{
    const std::optional<QString> text = buttonFieldText(type);
    // No text clears the type, which isLink() then treats as template.
    m_button.type = text ? std::optional(ButtonInfo::RawType::fromRawValue(*text)) : std::nullopt;
    Q_EMIT changed();
}

void RowButtonModel::setValue(const QString &value)
{
    m_button.value = value;
    Q_EMIT changed();
}

QVariant RowButtonModel::caption() const
{
    return buttonFieldVariant(m_button.caption);
}

void RowButtonModel::setCaption(const QVariant &caption)
{
    m_button.caption = buttonFieldText(caption);
    Q_EMIT changed();
}

QVariant RowButtonModel::urlTarget() const
{
    return buttonFieldVariant(m_button.urlTarget);
}

void RowButtonModel::setUrlTarget(const QVariant &target)
{
    m_button.urlTarget = buttonFieldText(target);
    Q_EMIT changed();
}

std::optional<QUrl> RowButtonModel::parsedUrl(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict mode refuses a text with a bare space instead of repairing it. No scheme is demanded,
    // so a relative "help" passes.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool RowButtonModel::isLink() const
{
    const QString kind = m_button.type ? m_button.type->rawValue() : QStringLiteral("template");
    // A "url" button whose value does not parse is no link, so press() sends its postback.
    return kind == QLatin1String("url") && parsedUrl(m_button.value).has_value();
}

QUrl RowButtonModel::linkUrl() const
{
    // The dereference relies on isLink() having parsed the same value.
    return isLink() ? *parsedUrl(m_button.value) : QUrl();
}

QString RowButtonModel::label() const
{
    // U+FE0E asks for the arrow's text form instead of an emoji. A link without caption gets no
    // arrow either.
    if (isLink())
        return m_button.caption ? *m_button.caption + QStringLiteral("  \u2197\uFE0E") : QString();
    return m_button.caption.value_or(QString());
}

void RowButtonModel::press(const OpenUrlAction &open)
{
    if (isLink()) {
        open(linkUrl());
        return;
    }
    const std::optional<QString> typeText
        = m_button.type ? std::optional(m_button.type->rawValue()) : std::nullopt;
    m_postback = std::make_shared<Postback>(m_button.value, m_button.caption,
        typeText.value_or(QString()));
    // The local pointer keeps this postback alive even if a handler replaces m_postback during
    // send().
    if (const std::shared_ptr<Postback> postback = m_postback) {
        // Stored before sending, so the caption is already there when the postback is handled.
        ButtonCaptions::shared().store(postback->value, postback->caption);
        actionDataSubject().send(ActionData(postback));
        // A target that does not parse is skipped; the postback has gone out by then.
        if (m_button.urlTarget)
            if (const std::optional<QUrl> target = parsedUrl(*m_button.urlTarget))
                open(*target);
    }
}

void RowButtonModel::press(QQuickItem *from)
{
    press(from ? Environment::openUrlOf(from) : OpenUrlAction());
}

} // namespace mivora

#include "moc_RowButtonModel.cpp"
