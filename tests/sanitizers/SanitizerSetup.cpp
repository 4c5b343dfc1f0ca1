// Checks the sanitizer pass's own set-up: loads and closes a library the way Qt
// loads and closes a GL driver, then, with --leak-own, leaks a block of its own;
// with --leak-own-through-library, leaks one that only a block the library
// loses points to; with --leak-own-through-renderer, one that only a block
// lost in a frame named as Qt Quick's renderer's points to.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void *volatile lost = nullptr;

__attribute__((noinline)) void *leakOfOurOwn()
{
    void *block = std::malloc(64);
    std::memset(block, 2, 64);
    lost = block;
    lost = nullptr;
    return block;
}
} // namespace

// Named as the frame of Qt Quick's renderer that gives each scene-graph node
// its shadow data, which points at the node.
namespace QSGBatchRenderer {
struct Renderer
{
    __attribute__((noinline)) static void nodeWasAdded(void *node)
    {
        auto **shadow = static_cast<void **>(std::malloc(2 * sizeof(void *)));
        shadow[0] = node;
        shadow[1] = nullptr;
        lost = shadow;
        lost = nullptr;
    }
};
} // namespace QSGBatchRenderer

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
            "usage: %s <library> [--leak-own | --leak-own-through-library"
            " | --leak-own-through-renderer]\n",
            argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const char *mode = argc > 2 ? argv[2] : "";
    if (std::strcmp(mode, "--leak-own-through-library") == 0) {
        auto hold = reinterpret_cast<void (*)(void *)>(dlsym(library, "mivoraHoldInLostBlock"));
        if (!hold) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 2;
        }
        hold(leakOfOurOwn());
    }
    dlclose(library);
    if (std::strcmp(mode, "--leak-own") == 0)
        leakOfOurOwn();
    if (std::strcmp(mode, "--leak-own-through-renderer") == 0)
        QSGBatchRenderer::Renderer::nodeWasAdded(leakOfOurOwn());
    return 0;
}
