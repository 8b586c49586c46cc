// Placeholder until the headless back end lands.
#include "platform/headless.h"

namespace plat::headless {
void InjectPresent(SurfaceResult, int) {}
void InjectLock(SurfaceResult, int) {}
std::vector<u16> LastFrame() {
    return {};
}
u64 PresentCount() {
    return 0;
}
bool SaveLastFramePng(const std::string&) {
    return false;
}
bool SaveLastFramePpm(const std::string&) {
    return false;
}
void PushKey(int, bool, bool) {}
void PushMouseMove(int, int) {}
void PushMouseButton(int, int, bool, bool, bool) {}
void PushClose() {}
void PushMinimise() {}
void PushRestore() {}
void SetCapsLock(bool) {}
bool LoadInputScript(const std::string&) {
    return false;
}
std::vector<std::string> Log() {
    return {};
}
void ClearLog() {}
}  // namespace plat::headless
