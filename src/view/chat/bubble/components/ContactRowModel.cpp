/*
 * Turns a contact attachment into the texts of its row and the URL that calls it. The readers
 * fetch the contact anew through attachment() and fall back to a blank or empty result without
 * one. call() opens what link() gives, so both use the same address.
 */
#include "view/chat/bubble/components/ContactRowModel.h"

#include "core/Capitalization.h"
#include "core/Strings.h"
#include "logging/SUILoggerService.h"
#include "ui/Environment.h"
#include "ui/OpenUrlAction.h"
#include "ui/StandardButtonType.h"

namespace mivora {

// Holds eleven X places (1+3+3+2+2); maskedNumber() passes the same X to strings::format, so the
// two must change together.
const QString ContactRowModel::phoneMask = QStringLiteral("+X (XXX) XXX XX XX");

ContactRowModel::ContactRowModel(QObject *parent)
    : QObject(parent)
{ }

void ContactRowModel::setAttachment(const AttachmentRef &attachment)
{
    if (attachment == m_attachment)
        return;
    m_attachment = attachment;
    Q_EMIT changed();
}

std::shared_ptr<ContactAttachment> ContactRowModel::attachment() const
{
    // as() is called through the pointer, so an absent attachment must be caught first.
    return m_attachment.get() ? m_attachment.get()->as<ContactAttachment>() : nullptr;
}

QString ContactRowModel::nameLine(const std::optional<QString> &name, const QLocale &locale)
{
    // A missing name gives one space, not an empty text.
    return name ? strings::capitalized(*name, locale) : QStringLiteral(" ");
}

QString ContactRowModel::maskedNumber(const QString &number)
{
    return strings::format(number, phoneMask, u'X');
}

QUrl ContactRowModel::callUrl(const QString &number)
{
    // As a path: a host would turn "112" into "0.0.0.112" and hold no space.
    return QUrl::fromEncoded("tel:" + QUrl::toPercentEncoding(number, "+"), QUrl::StrictMode);
}

QString ContactRowModel::name() const
{
    const std::shared_ptr<ContactAttachment> contact = attachment();
    return nameLine(contact ? contact->name : std::nullopt);
}

QString ContactRowModel::maskedNumber() const
{
    const std::shared_ptr<ContactAttachment> contact = attachment();
    return contact && contact->phone_number ? maskedNumber(*contact->phone_number) : QString();
}

QString ContactRowModel::linkText() const
{
    const std::shared_ptr<ContactAttachment> contact = attachment();
    // The number goes in unencoded here, unlike in link().
    return contact && contact->phone_number ? QStringLiteral("tel://") + *contact->phone_number : QString();
}

QUrl ContactRowModel::link() const
{
    const std::shared_ptr<ContactAttachment> contact = attachment();
    return contact && contact->phone_number ? callUrl(*contact->phone_number) : QUrl();
}

QString ContactRowModel::callTitle() const
{
    return standardButton::localizedTitle(QStringLiteral("Позвонить"));
}

bool ContactRowModel::call(const OpenUrlAction &open) const
{
    const QUrl url = link();
    // Without a number link() is an empty URL, which is not valid, so open is not called and the
    // result is false.
    return url.isValid() && open(url);
}

bool ContactRowModel::call(QQuickItem *from) const
{
    return call(from ? Environment::openUrlOf(from) : OpenUrlAction());
}

void ContactRowModel::appeared() const
{
    const std::shared_ptr<ContactAttachment> contact = attachment();
    // The contact is dereferenced for its type below, so the null test must stay.
    if (!contact || !isShown())
        return;
    m_attachment.logWithJson(
        QStringLiteral("ContactRow: onAppeared with ") + toString(contact->type) + QStringLiteral(" attachment "));
}

} // namespace mivora

#include "moc_ContactRowModel.cpp"
