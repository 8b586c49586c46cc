// Placeholder until the back ends land: headless only, no window.
#include "platform/platform.h"

namespace plat {
namespace {
bool g_init = false;
Backend g_backend = Backend::Headless;
}  // namespace
bool Init() {
    return InitWith(Backend::Headless);
}
bool InitWith(Backend b) {
    g_backend = b;
    g_init = true;
    return true;
}
void Shutdown() {
    g_init = false;
}
bool IsInitialised() {
    return g_init;
}
Backend CurrentBackend() {
    return g_backend;
}
}  // namespace plat
