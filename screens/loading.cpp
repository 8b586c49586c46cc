#include "screens/loading.h"

#include "display/fade.h"
#include "platform/clock.h"

std::atomic<u8> g_loadingScreen{0};
std::atomic<u8> g_loadingState{0};

// The title picture, the progress bar and the fade to black fill this; for
// now the thread waits for the request to end and reports that it has ended.
void LoadingScreenThread() {
    while (g_loadingScreen.load() == 1 && g_fadeMode.load() != 1) plat::Sleep(10);
    g_loadingScreen = 0;
    g_loadingState = 2;
}
