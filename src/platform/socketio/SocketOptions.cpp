/*
 * Finds a connect parameter by a case-sensitive scan in list order, so the first of several equal
 * names wins.
 */
#include "platform/socketio/SocketOptions.h"

namespace mivora::socketio {

std::optional<QString> SocketOptions::connectParam(const QString &name) const
{
    for (const auto &[key, value] : connectParams) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace mivora::socketio
