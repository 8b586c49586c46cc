// A small X11 client for the end-to-end tests: finds a process's window,
// reads its picture and asks it to close. Kept apart from the test file
// because Xlib's macros clash with GoogleTest's names.
#pragma once
#include <sys/types.h>

#include <vector>

#include "platform/types.h"

namespace x11test {

class Client {
  public:
    Client();  // opens $DISPLAY
    ~Client();
    bool ok() const { return display_ != nullptr; }
    // The mapped top-level window of the process, or 0.
    unsigned long FindWindowOf(pid_t pid);
    bool Size(unsigned long window, int* width, int* height);
    void ScreenSize(int* width, int* height);
    // The window's picture as 8-bit RGB, width * height * 3.
    bool Grab(unsigned long window, int width, int height, std::vector<u8>* rgb);
    // Sends WM_DELETE_WINDOW, as a window manager does when the user closes it.
    bool Close(unsigned long window);

  private:
    void* display_ = nullptr;
};

}  // namespace x11test
