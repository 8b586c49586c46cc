// The program entry.
#include <cstdio>

#include "app/startup.h"
#include "platform/platform.h"

int main() {
    if (!plat::Init()) {
        std::fprintf(stderr, "velmora: the platform could not start\n");
        return 1;
    }
    ConstructGlobals();
    const int result = RunStartup();
    plat::Shutdown();
    return result;
}
