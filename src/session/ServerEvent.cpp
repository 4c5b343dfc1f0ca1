/*
 * Turns socket events into wire names and back through the enum coding table, and lists the cases
 * from that same table, built once on first use.
 */
#include "session/ServerEvent.h"

namespace mivora {

QString toString(ServerEvent event)
{
    return EnumCoding<ServerEvent>::toString(event);
}

std::optional<ServerEvent> serverEventFromString(const QString &text)
{
    return EnumCoding<ServerEvent>::fromString(text);
}

const QList<ServerEvent> &allServerEvents()
{
    static const QList<ServerEvent> cases = [] {
        QList<ServerEvent> list;
        for (const RawValue<ServerEvent> &entry : EnumCoding<ServerEvent>::values)
            list.append(entry.value);
        return list;
    }();
    return cases;
}

} // namespace mivora
