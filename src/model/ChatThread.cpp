/*
 * Reading and writing go through the described field list, while the hash names its fields by
 * hand, so a field added to the record has to be added to the hash as well.
 */
#include "model/ChatThread.h"

#include "core/Hasher.h"

namespace mivora {

ChatThread ChatThread::decode(const Decoder &decoder)
{
    return decodeFields<ChatThread>(decoder);
}

void ChatThread::encode(Encoder &encoder) const
{
    encodeFields(encoder, *this);
}

size_t qHash(const ChatThread &thread, size_t seed)
{
    Hasher hasher(seed);
    hasher.combine(thread.id).combine(std::optional<JSON>(thread.channel));
    // The presence flag and the size go in before the entries, so an absent list and an empty one
    // feed the hasher differently.
    hasher.combine(thread.entryPoints.has_value());
    if (thread.entryPoints) {
        hasher.combine(thread.entryPoints->size());
        for (const QString &entryPoint : *thread.entryPoints)
            hasher.combine(entryPoint);
    }
    return hasher.combine(std::optional<qint64>(thread.idx))
        .combine(std::optional<bool>(thread.isDefault))
        .combine(std::optional<JSON>(thread.language))
        .combine(std::optional<JSON>(thread.languages))
        .combine(std::optional<QString>(thread.name))
        .combine(std::optional<QString>(thread.ownerId))
        .combine(std::optional<QString>(thread.transferId))
        .combine(std::optional<QString>(thread.type))
        .finalize();
}

} // namespace mivora
