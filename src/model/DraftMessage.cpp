/*
 * Makes, resets, writes, compares and hashes the draft; equality and hash look through the
 * attachment pointers at the objects themselves.
 */
#include "model/DraftMessage.h"

#include "core/Hasher.h"

#include <algorithm>

namespace mivora {

DraftMessage::DraftMessage(QString text, QList<std::shared_ptr<BaseAttachment>> attachments)
    : DraftMessage(
        QUuid::createUuid(), std::move(text), std::move(attachments), QDateTime::currentDateTimeUtc())
{ }

DraftMessage::DraftMessage(
    QUuid id, QString text, QList<std::shared_ptr<BaseAttachment>> attachments, QDateTime date)
    : id(id)
    , text(std::move(text))
    , attachments(std::move(attachments))
    , date(std::move(date))
{ }

// Assigns a default draft, so the identifier and time come from the first constructor.
void DraftMessage::reset()
{
    *this = DraftMessage();
}

void DraftMessage::encode(Encoder &encoder) const
{
    KeyedEncodingContainer container = encoder.container();
    container.encode("id", id.toString(QUuid::WithoutBraces).toUpper());
    container.encode("text", text);
    container.encode("attachments", attachments);
    container.encode("date", date);
}

bool operator==(const DraftMessage &a, const DraftMessage &b)
{
    // The four-iterator std::equal also rejects lists of different lengths. Two null entries are
    // equal; a null and an object are not.
    return a.id == b.id && a.text == b.text && a.date == b.date
        && std::equal(a.attachments.cbegin(), a.attachments.cend(), b.attachments.cbegin(),
            b.attachments.cend(),
            [](const auto &x, const auto &y) { return x == y || (x && y && *x == *y); });
}

size_t qHash(const DraftMessage &draft, size_t seed)
{
    Hasher hasher(seed);
    hasher.combine(draft.id).combine(draft.text).combine(draft.date);
    for (const std::shared_ptr<BaseAttachment> &attachment : draft.attachments) {
        // Null entries are skipped, so a list of null and A hashes like a list of A alone;
        // equality still tells them apart.
        if (attachment)
            hasher.combine(*attachment);
    }
    return hasher.finalize();
}

} // namespace mivora
