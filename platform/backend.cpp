// Back-end selection, start and stop.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/backend_internal.h"
#include "platform/platform.h"

namespace plat {
namespace {

std::mutex g_initMu;
// Holds the running back end, which Shutdown deletes. The release store in Start pairs with the
// acquire load in Ops, so a reader that sees the pointer also sees the finished object.
std::atomic<internal::BackendOps*> g_ops{nullptr};
Backend g_backend = Backend::Headless;

}  // namespace

namespace internal {
BackendOps* Ops() {
    return g_ops.load(std::memory_order_acquire);
}
}  // namespace internal

namespace {

bool Start(Backend backend, bool programRun) {
    std::lock_guard<std::mutex> lk(g_initMu);
    // A second start changes nothing and succeeds only for the back end already running; switching
    // needs Shutdown first.
    if (g_ops.load()) return g_backend == backend;
    internal::ResetWindowService();
    internal::ResetDisplayService();
    internal::ResetDialogService();
    internal::BackendOps* ops =
        backend == Backend::Sdl ? internal::StartSdl() : internal::StartHeadless(programRun);
    if (!ops) return false;
    g_backend = backend;
    g_ops.store(ops, std::memory_order_release);
    return true;
}

}  // namespace

bool Init() {
    const char* name = std::getenv("VELMORA_BACKEND");
    if (name && std::strcmp(name, "headless") == 0) return Start(Backend::Headless, true);
    // An unset or empty variable falls through to SDL; an unknown name fails instead of silently
    // picking a back end.
    if (name && *name && std::strcmp(name, "sdl") != 0) return false;
    return Start(Backend::Sdl, true);
}

bool InitWith(Backend backend) {
    return Start(backend, false);
}

void Shutdown() {
    std::lock_guard<std::mutex> lk(g_initMu);
    internal::BackendOps* ops = g_ops.load();
    if (!ops) return;
    // Blocked threads are woken first, before the pointer is cleared and the back end is deleted.
    internal::WakeAll();
    // The sound service opened the audio subsystem itself; it must close
    // before the back end lets SDL go.
    AudioClose();
    g_ops.store(nullptr, std::memory_order_release);
    ops->Shutdown();
    delete ops;
    internal::ResetDialogService();
    internal::ResetDisplayService();
    internal::ResetWindowService();
}

bool IsInitialised() {
    return g_ops.load() != nullptr;
}

Backend CurrentBackend() {
    return g_backend;
}

}  // namespace plat
