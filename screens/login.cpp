#include "screens/login.h"

#include "core/game_clock.h"
#include "core/install_settings.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/screen_images.h"
#include "platform/clock.h"
#include "ui/input_state.h"
#include "ui/modal.h"
#include "ui/mouse.h"

// The server list, the ID and password fields and the sign-in fill this.
// Until then the screen shows its backdrop; Enter goes on, closing the
// window leaves.
int LoginScreen() {
    g_bmpLoader.LoadBmp(app::InstallFile("\\login.bmp"), &g_backdrop);
    for (;;) {
        PumpOneMessage();
        if (MainWindowGone()) return 0;
        g_clock.Update();
        PollMouse();
        if (g_lastKey == plat::kVkReturn) {
            g_lastKey = 0;
            return 1;
        }
        CopyImageToWorkSurface(g_backdrop);
        PresentWorkSurface();
        plat::Sleep(10);
    }
}
