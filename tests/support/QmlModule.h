#pragma once

namespace mivora::test {

// Imports the library's QML module in this process, as `import MivoraChat`
// does: its types, the attached ones too, are known from then on, whatever ran
// before. False (with a test failure) when the module does not load.
bool importLibraryModule();

} // namespace mivora::test
