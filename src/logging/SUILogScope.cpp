/*
 * Gives each logging scope its logger name and symbol from one table, and turns raw values back
 * into scopes.
 */
#include "logging/SUILogScope.h"

namespace mivora {

namespace {

struct ScopeRow
{
    const char *rawObjectName;
    const char *symbol;
};

// Indexed by raw value without a check, so the rows must follow the enum: socket is 3 and finds
// "SocketIO".
constexpr ScopeRow scopeTable[] = {
    {"Global", "circle.hexagongrid.fill"},
    {"UI", "pc"},
    {"Keychain", "faceid"},
    {"SocketIO", "waveform.path.ecg.rectangle"},
    {"Network", "antenna.radiowaves.left.and.right"},
};

} // namespace

QList<SUILogScope> allLogScopes()
{
    return {SUILogScope::global, SUILogScope::ui, SUILogScope::keychain, SUILogScope::socket,
            SUILogScope::network};
}

std::optional<SUILogScope> logScopeFromRawValue(int rawValue)
{
    // The bound is the raw value of network; a new scope must raise it.
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<SUILogScope>(rawValue);
}

SUILogScope logScopeAt(int position)
{
    // Positions and raw values are the same numbers, so 2 gives keychain, while -1 or 5 falls back
    // to global.
    return logScopeFromRawValue(position).value_or(SUILogScope::global);
}

QString logScopeRawObjectName(SUILogScope scope)
{
    return QString::fromLatin1(scopeTable[static_cast<int>(scope)].rawObjectName);
}

QString logScopeSymbol(SUILogScope scope)
{
    return QString::fromLatin1(scopeTable[static_cast<int>(scope)].symbol);
}

} // namespace mivora
