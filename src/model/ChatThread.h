#pragma once

#include "core/Export.h"
#include "json/Coding.h"
#include "json/JSON.h"

#include <QList>
#include <QString>

namespace mivora {

// One entry of the company's list of public threads (REST "threads"). Read strictly:
// "_id" is a required text; every other key is absent when missing or null and must
// otherwise be of its field's kind (the JSON ones take any value), else the record fails.
// Written with all eleven keys, absent ones as null. A plain value; any thread.
struct MIVORA_EXPORT ChatThread
{
    // Declared, so the record is checked by its size rather than by counting its fields
    // (a Nullable list cannot be counted).
    ChatThread() = default;

    QString id;
    Nullable<JSON> channel;
    Nullable<QList<QString>> entryPoints;
    Nullable<qint64> idx;
    Nullable<bool> isDefault;
    Nullable<JSON> language;
    Nullable<JSON> languages;
    Nullable<QString> name;
    Nullable<QString> ownerId;
    Nullable<QString> transferId;
    Nullable<QString> type;

    static ChatThread decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    friend bool operator==(const ChatThread &, const ChatThread &) = default;

    static constexpr RenamedKey codingKeys[] = {{"id", "_id"}};
    BOOST_DESCRIBE_CLASS(ChatThread, (),
        (id, channel, entryPoints, idx, isDefault, language, languages, name, ownerId, transferId, type), (),
        ())
};

MIVORA_EXPORT size_t qHash(const ChatThread &thread, size_t seed = 0);

} // namespace mivora
