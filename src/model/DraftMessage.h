#pragma once

#include "attachments/Attachment.h"
#include "core/Export.h"
#include "json/Encoder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

namespace mivora {

// The message the user is composing: its text and the attachments picked for it, in the
// order added. A value held by one chat screen; its attachments are shared objects.
struct MIVORA_EXPORT DraftMessage
{
    // A new random identifier and the current time.
    DraftMessage(QString text = QString(), QList<std::shared_ptr<BaseAttachment>> attachments = {});
    DraftMessage(QUuid id, QString text, QList<std::shared_ptr<BaseAttachment>> attachments, QDateTime date);

    // Fixed when the draft is made or reset.
    QUuid id;
    QString text;
    QList<std::shared_ptr<BaseAttachment>> attachments;
    // When the draft was made or last reset.
    QDateTime date;

    // Fresh in place: a new identifier, no text, no attachments, the current time.
    void reset();

    // Writing only: "id" (upper-case UUID text), "text", "attachments" (each attachment's
    // own form), "date" (by the encoder's date strategy).
    void encode(Encoder &encoder) const;
};

// Equal identifiers, texts, dates and attachment lists (element by element, in order).
MIVORA_EXPORT bool operator==(const DraftMessage &a, const DraftMessage &b);
// The identifier, the text, the date, then each attachment's hash.
MIVORA_EXPORT size_t qHash(const DraftMessage &draft, size_t seed = 0);

} // namespace mivora
