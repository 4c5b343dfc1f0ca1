#pragma once

// Private access to the symbol name table, shared by the catalogue's sources.

#include <QStringView>

namespace mivora::symbols {

// The name at a table index (0 <= index < SFSymbol::count); static storage.
QStringView nameAt(int index);
// The table index of a name, ignoring versions; -1 when no name matches.
int indexOf(QStringView name);
// How many leading cases the running platform version offers.
int presentCount();

} // namespace mivora::symbols
