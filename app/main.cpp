// The program entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "platform/platform.h"

namespace {

// Why the platform did not start, in one line. The SDL back end says itself
// what it found instead of a display.
void SayWhyThePlatformFailed() {
    const char* backend = std::getenv("VELMORA_BACKEND");
    if (backend && *backend && std::strcmp(backend, "sdl") != 0 &&
        std::strcmp(backend, "headless") != 0) {
        std::fprintf(stderr, "velmora: VELMORA_BACKEND is \"%s\"; it must be sdl or headless\n",
                     backend);
    } else if (backend && std::strcmp(backend, "headless") == 0) {
        const char* script = std::getenv("VELMORA_INPUT_SCRIPT");
        std::fprintf(stderr,
                     "velmora: the headless back end could not start: the input script %s "
                     "cannot be read\n",
                     script ? script : "");
    }
}

}  // namespace

int main() {
    if (!plat::Init()) {
        SayWhyThePlatformFailed();
        return kExitStartFailed;
    }
    ConstructGlobals();
    const int result = RunStartup();
    plat::Shutdown();
    return result;
}
