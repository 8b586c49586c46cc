/*
 * Sets up the two network clients in a fixed order, patch client first, then login client, then
 * the server settings, and stops at the first step that fails. The failing step leaves a sentence
 * in one shared string, which stays readable until the next attempt. The login client reaches the
 * platform through three small functions handed over in a hook table.
 */
#include "screens/net_clients.h"

#include "core/install_settings.h"
#include "display/display_setup.h"
#include "platform/dialog.h"
#include "platform/window.h"

CPatchLink g_patchLink;
CAuthLink g_authLink;
ClosedEvent g_authLinkClosedEvent;

namespace {

void PostToHost(std::intptr_t window, std::uint32_t message, std::uintptr_t wParam,
                std::intptr_t lParam) {
    plat::PostMessage(static_cast<plat::WindowId>(window), message, wParam, lParam);
}

// The void pointer carries no type check, so it must point to a ClosedEvent; null is ignored.
void SignalClosed(void* event) {
    if (event) static_cast<ClosedEvent*>(event)->Set();
}

void WarningBox(const char* caption, const char* text) {
    plat::MessageBox(0, text, caption, plat::kMbTopmost | plat::kMbIconInformation);
}

}  // namespace

AuthLinkHostHooks AuthLinkHooks() {
    return AuthLinkHostHooks{PostToHost, SignalClosed, WarningBox};
}

namespace {
std::string g_netClientsFault;
}  // namespace

const std::string& CreateNetClientsFault() {
    return g_netClientsFault;
}

i32 CreateNetClients() {
    // Emptied first, so that a success does not keep the text of an earlier failure.
    g_netClientsFault.clear();
    _PATCHLINK_CREATE_INFO patch{};
    patch.hostWindow = g_hwnd;
    patch.product = "velmora";
    patch.iniName = "Update.ini";
    if (!g_patchLink.Create(&patch)) {
        char why[512];
        g_patchLink.GetLastFailure(why, sizeof why);
        g_netClientsFault = std::string("the update library could not be set up: ") +
                            (why[0] ? why : "Update.ini cannot be used") + " (" + LinuxPath(".") +
                            ")";
        return 0;
    }

    // Reset before the client is given the event, so that a signal left from before is not taken
    // for the end of a new connection.
    g_authLinkClosedEvent.Reset();
    _AUTHLINK_CREATE_INFO auth{};
    auth.hostWindow = g_hwnd;
    auth.caption = "velmora";
    auth.iniPath = "Login.ini";
    auth.notifyMode = 1;
    auth.closeNotify = &g_authLinkClosedEvent;
    auth.hooks = AuthLinkHooks();
    if (!g_authLink.Create(&auth)) {
        g_netClientsFault =
            "the login library could not be set up: Login.ini in the current folder can be "
            "neither read nor written (" +
            LinuxPath(".") + ")";
        return 0;
    }

    if (ReadServerSettings()) return 1;
    g_netClientsFault = ServerSettingsFault();
    return 0;
}
