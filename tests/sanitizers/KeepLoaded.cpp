// Linked into the test programs of the sanitizer build: a closed library stays
// mapped until exit. The leak check runs at exit; by then Qt has closed the GL
// driver its windows loaded, and the frames of an unmapped library have no
// module name, so no suppression entry could match them. Mapped, they are named
// (and what the library still points to counts as reachable).
extern "C" __attribute__((visibility("default"))) int dlclose(void *)
{
    return 0;
}
