// Checks the sanitizer pass's own set-up: loads and closes a library the way Qt
// loads and closes a GL driver, then, with --leak-own, leaks a block of its own.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void *volatile lost = nullptr;

__attribute__((noinline)) void leakOfOurOwn()
{
    void *block = std::malloc(64);
    std::memset(block, 2, 64);
    lost = block;
    lost = nullptr;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <library> [--leak-own]\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    dlclose(library);
    if (argc > 2 && std::strcmp(argv[2], "--leak-own") == 0)
        leakOfOurOwn();
    return 0;
}
