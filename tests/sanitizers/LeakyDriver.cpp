// Stands in for a closed library that loses blocks: a GL driver that allocates
// in its initialiser and loses the pointer, loaded and closed by
// SanitizerSetup.cpp; or a library that keeps a block of its caller's only in
// a block of its own that it loses (mivoraHoldInLostBlock).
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

extern "C" __attribute__((visibility("default"))) void mivoraHoldInLostBlock(void *block)
{
    auto **holder = static_cast<void **>(std::malloc(2 * sizeof(void *)));
    holder[0] = block;
    holder[1] = nullptr;
    lost = holder;
    lost = nullptr;
}
