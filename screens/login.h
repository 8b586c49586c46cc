// The login screen: the server list, the ID and password panel, the sign-in
// through the login library and the game login on the chosen server.
#pragma once
#include "platform/types.h"

// 1 while the login library holds a connection this screen opened.
extern i32 g_authLinkConnected;

// The screen's states.
enum LoginState : i32 {
    kLoginGameLogin = 0,
    kLoginUserLimit = 1,
    kLoginServerTrouble = 4,
    kLoginMaintenance = 5,
    kLoginConnected = 9,
    kLoginConnecting = 99,
    kLoginPause = 150,
    kLoginRefused = 250,
    kLoginUnreachable = 251,
    kLoginSignIn = 252,
    kLoginSigningIn = 253,
    kLoginFields = 254,
    kLoginServerList = 255,
};

// Runs the screen until the game server has accepted the login key and the
// screen has faded to black (1), or the player leaves or the window is
// gone (0). Main thread only.
i32 RunLoginScreen();

// One "*" per byte of the terminated text, the n-th at x + 6n.
void DrawMaskedText(u16* pixels, i32 x, i32 y, u16 colour, const char* text, i32 pitch);

// The message of a sign-in result of 0 or below (Wansung).
const char* SignInMessage(i32 result);

namespace screens {
// The state the last run of the login screen ended in (tests).
i32 LastLoginState();
// Called after every presented turn with the state whose action the turn
// ran (tests follow the states and look at their frames).
using LoginTurnHook = void (*)(i32 state);
void SetLoginTurnHook(LoginTurnHook hook);
}  // namespace screens
