// Stands in for a GL driver that allocates in its initialiser and loses the
// pointer: loaded and closed by SanitizerSetup.cpp.
#include <cstdlib>
#include <cstring>

namespace {
void *volatile lost = nullptr;

__attribute__((constructor)) void initialise()
{
    void *block = std::malloc(128);
    std::memset(block, 1, 128);
    lost = block;
    lost = nullptr;
}
} // namespace
