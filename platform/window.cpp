// Placeholder until the window service lands.
#include "platform/window.h"

namespace plat {
WindowId CreateMainWindow(const char*, WndProc) {
    return 0;
}
WindowId MainWindow() {
    return 0;
}
bool WindowExists(WindowId) {
    return false;
}
void DestroyWindow(WindowId) {}
LResult DefWindowProc(WindowId, u32, WParam, LParam) {
    return 0;
}
bool PeekMessage(Message*, bool) {
    return false;
}
int GetMessage(Message*) {
    return 0;
}
void WaitMessage() {}
bool PostMessage(WindowId, u32, WParam, LParam) {
    return false;
}
void PostQuitMessage(int) {}
LResult DispatchMessage(const Message&) {
    return 0;
}
LResult SendMessage(WindowId, u32, WParam, LParam) {
    return 0;
}
bool TranslateAccelerator(const Message&) {
    return false;
}
void GetKeyboardState(u8 out[256]) {
    for (int i = 0; i < 256; ++i) out[i] = 0;
}
i16 GetKeyState(int) {
    return 0;
}
void GetCursorPos(int* x, int* y) {
    *x = *y = 0;
}
void SetCursor(CursorKind) {}
CursorKind CurrentCursor() {
    return CursorKind::Normal;
}
}  // namespace plat
