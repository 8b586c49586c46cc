// Placeholder until the dialog service lands.
#include "platform/dialog.h"

namespace plat {
int MessageBox(WindowId, const char*, const char*, u32) {
    return kIdOk;
}
bool ShellOpen(const char*) {
    return false;
}
LResult DialogRun(int, WindowId, DialogProc) {
    return -1;
}
void DialogEnd(WindowId, LResult) {}
WindowId DialogItem(WindowId, int) {
    return 0;
}
void DialogSetText(WindowId, int, const char*) {}
std::string DialogGetText(WindowId, int) {
    return {};
}
int ProgressPosition(WindowId, int) {
    return 0;
}
}  // namespace plat
