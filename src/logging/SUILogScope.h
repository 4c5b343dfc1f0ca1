#pragma once

#include "core/Export.h"

#include <QList>
#include <QString>

#include <optional>

namespace mivora {

// The five logging scopes, by raw value.
enum class SUILogScope { global = 0, ui = 1, keychain = 2, socket = 3, network = 4 };

// Every scope, in raw-value order.
MIVORA_EXPORT QList<SUILogScope> allLogScopes();
// The scope of a raw value; nothing outside 0 to 4.
MIVORA_EXPORT std::optional<SUILogScope> logScopeFromRawValue(int rawValue);
// The scope at a position of allLogScopes(); global outside 0 to 4.
MIVORA_EXPORT SUILogScope logScopeAt(int position);
// The name of the scope's logger: "Global", "UI", "Keychain", "SocketIO", "Network".
MIVORA_EXPORT QString logScopeRawObjectName(SUILogScope scope);
// The scope's symbol name.
MIVORA_EXPORT QString logScopeSymbol(SUILogScope scope);

} // namespace mivora
