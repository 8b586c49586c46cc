// The program entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "platform/platform.h"

namespace {

// Why the platform did not start, when no back end has said it: the SDL back
// end names what it found instead of a display, the headless one the input
// script it cannot read.
void SayWhyThePlatformFailed() {
    const char* backend = std::getenv("VELMORA_BACKEND");
    if (backend && *backend && std::strcmp(backend, "sdl") != 0 &&
        std::strcmp(backend, "headless") != 0)
        std::fprintf(stderr, "velmora: VELMORA_BACKEND is \"%s\"; it must be sdl or headless\n",
                     backend);
}

}  // namespace

int main() {
    if (!plat::Init()) {
        SayWhyThePlatformFailed();
        return kExitFailed;
    }
    ConstructGlobals();
    const int result = RunStartup();
    plat::Shutdown();
    return result;
}
