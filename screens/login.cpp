/*
 * Runs the login loop on the main thread, one state action, one look at the input and one
 * presented picture per turn. Each action draws or does network work and names the state for the
 * next turn, so a notice is on the screen before the blocking call that follows it. The typed text
 * lives in g_hangulInput for the active field and in g_loginId or g_loginPassword for the other;
 * SignIn brings them together, gets g_loginKey, and GameLogin then connects to the game server. A
 * successful connection starts the fade to black whose end finishes the run.
 */
#include "screens/login.h"

#include <cstring>

#include "core/game_clock.h"
#include "core/install_settings.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "screens/net_clients.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/modal.h"
#include "ui/mouse.h"
#include "ui/rect.h"
#include "world/view_panel.h"

i32 g_authLinkConnected = 0;

namespace {

constexpr i32 kScreenSheet = 9 * 256 + 7;
constexpr u16 kWhite = 0xFFFF;
constexpr int kFieldBytes = 12;
constexpr int kServerRows = 4;
constexpr u32 kPauseMs = 2000;

i32 g_lastState = kLoginServerList;
screens::LoginTurnHook g_turnHook = nullptr;

// The screen's hit boxes (strict: every edge is outside).
constexpr ui::Rect kServerList = ui::Strict(289, 284, 360, 366);
constexpr ui::Rect kOkBox = ui::Strict(420, 350, 463, 396);
constexpr ui::Rect kCancelBox = ui::Strict(470, 376, 500, 410);

// Local to one run of the screen, so every run starts at the server list with nothing pressed. The
// pressed flags are set on a click and cleared on the next release or key.
struct LoginRun {
    i32 state = kLoginServerList;
    u8 rowPressed[kServerRows] = {};
    u8 okPressed = 0;
    u8 cancelPressed = 0;
    char errorText[200] = {};
};

void Blit(u16* dst, i32 pitch, i32 animation, i32 frame, i32 x, i32 y, bool tinted = false,
          u16 tint = 0) {
    const CAnimation* a = FindAnimation(FindSpriteSet(kScreenSheet), animation);
    // A missing animation or a frame outside the loaded range draws nothing. The last test also
    // keeps the index inside the frames array, whatever count the animation gives.
    if (!a || frame < 0 || frame >= a->frameCount || frame >= kMaxFrames) return;
    if (tinted)
        g_renderer.BlitRleTint(dst, a->frames[frame], x, y, tint, a->frameTokens[frame], pitch);
    else
        g_renderer.BlitRle(dst, a->frames[frame], x, y, a->frameTokens[frame], pitch);
}

// A box of one to three lines, sized by the longest.
void DrawBox(u16* dst, i32 pitch, i32 top, i32 bottom, const char* const* lines, int count,
             const i32* ys) {
    // Lengths are in bytes, at 6 pixels each, centred on x = 320. A longest line of 10 bytes puts
    // the frame at 288 to 351 and starts its text at 290; shorter lines are centred within the
    // same box.
    i32 n = 0;
    for (int i = 0; i < count; ++i) {
        const i32 len = static_cast<i32>(std::strlen(lines[i]));
        if (len > n) n = len;
    }
    g_renderer.FillRectHalf(dst, 318 - 3 * n, top, 322 + 3 * n, bottom, 0, pitch);
    g_renderer.FrameRect(dst, 318 - 3 * n, top, 321 + 3 * n, bottom, 0, pitch);
    for (int i = 0; i < count; ++i) {
        const i32 len = static_cast<i32>(std::strlen(lines[i]));
        g_font.DrawText(dst, 320 - 3 * len, ys[i], lines[i], kWhite, pitch);
    }
}

void TwoLineBox(u16* dst, i32 pitch, const char* a, const char* b) {
    const char* lines[2] = {a, b};
    const i32 ys[2] = {305, 320};
    DrawBox(dst, pitch, 300, 340, lines, 2, ys);
}

void ThreeLineBox(u16* dst, i32 pitch, const char* a) {
    const char* lines[3] = {a, "접속할수 없사오니", "잠시후 재접속 하시기 바랍니다."};
    const i32 ys[3] = {305, 320, 335};
    DrawBox(dst, pitch, 300, 365, lines, 3, ys);
}

void ErrorBox(u16* dst, i32 pitch, const char* text) {
    const char* lines[1] = {text};
    const i32 ys[1] = {324};
    DrawBox(dst, pitch, 320, 340, lines, 1, ys);
}

// A field keeps the first 12 bytes of what is stored into it: the login
// server's stored credentials are those bytes.
void StoreField(char* field, const char* text) {
    // The field must have room for 13 bytes: clearing all of them first leaves a terminator even
    // when the text fills the 12. A text of 15 bytes keeps bytes 0 to 11.
    std::memset(field, 0, kFieldBytes + 1);
    std::memcpy(field, text, strnlen(text, kFieldBytes));
}

void ClearFields() {
    std::memset(g_loginId, 0, sizeof g_loginId);
    std::memset(g_loginPassword, 0, sizeof g_loginPassword);
}

void DrawServerList(u16* dst, i32 pitch, const LoginRun& run) {
    Blit(dst, pitch, 0, 0, 288, 264);
    for (int row = 0; row < kServerRows; ++row) {
        const i32 y = 284 + 16 * row;
        const i32 frame = run.rowPressed[row] ? 1 : 0;
        Blit(dst, pitch, 9, frame, 289, y, row == g_selectedServer, 0x000F);
        // Four rows are drawn, but only the first three can carry a name.
        if (row < g_serverCount && row < 3)
            g_font.DrawTextOutlined(dst, 293, 285 + 16 * row, g_serverNames[row], kWhite, 0, pitch);
    }
}

void DrawFields(u16* dst, i32 pitch) {
    Blit(dst, pitch, 1, 0, 288, 275);
    const char* typed = g_hangulInput.GetText();
    // Text and stars both advance 6 pixels per byte, so one caret position serves either field:
    // four typed bytes put it at 295 + 24 = 319.
    const i32 caret = 295 + 6 * static_cast<i32>(std::strlen(typed));
    if (g_loginField == 0) {
        g_font.DrawJohabText(dst, 295, 287, typed, kWhite, pitch);
        g_font.DrawJohabText(dst, caret, 287, "_", kWhite, pitch);
        DrawMaskedText(dst, 295, 321, kWhite, g_loginPassword, pitch);
    } else {
        g_font.DrawJohabText(dst, 295, 287, g_loginId, kWhite, pitch);
        DrawMaskedText(dst, 295, 321, kWhite, typed, pitch);
        g_font.DrawJohabText(dst, caret, 321, "_", kWhite, pitch);
    }
}

// The sign-in: the login library's connection, then the login with the
// fields and the chosen server.
i32 SignIn(LoginRun& run) {
    g_hangulInput.Commit();
    // Only the active field's text is still in the input; the other field is already in its
    // global. This must come before the Clear below, which would lose it.
    StoreField(g_loginField == 0 ? g_loginId : g_loginPassword, g_hangulInput.GetText());
    g_hangulInput.Clear();
    // The connection is kept between tries: after a refused password or a full game server the
    // next sign-in skips this step and logs in over the same link.
    if (g_authLinkConnected == 0) {
        g_authLinkConnected = g_authLink.ConnectServer();
        // A connection whose handshake failed or timed out is closed, so
        // the next try starts from a clean connection.
        if (g_authLinkConnected != 1) g_authLink.Close();
    }
    if (g_authLinkConnected != 1) {
        // Back to exactly 0, since the test above connects only on 0; any other failure value left
        // here would keep the next try from connecting.
        g_authLinkConnected = 0;
        return kLoginUnreachable;
    }
    _DB_LOGIN_INFO info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.id, g_loginId, strnlen(g_loginId, kFieldBytes));
    std::memcpy(info.password, g_loginPassword, strnlen(g_loginPassword, kFieldBytes));
    // Servers are numbered from 1 on the wire, rows from 0: the top row is sent as 1.
    info.serverNumber = g_selectedServer + 1;
    g_loginKey = g_authLink.Login(&info);
    std::memset(&info, 0, sizeof info);
    // A positive result is the key for the game server; 0 and below are refusals that
    // SignInMessage puts into words.
    if (g_loginKey > 0) return kLoginConnecting;
    std::memset(run.errorText, 0, sizeof run.errorText);
    std::strncpy(run.errorText, SignInMessage(g_loginKey), sizeof run.errorText - 1);
    // A network error means the link itself is of no more use, so it is dropped and the next try
    // connects afresh. The other refusals leave it open.
    if (g_loginKey == -1 && g_authLinkConnected == 1) {
        g_authLink.Close();
        g_authLinkConnected = 0;
    }
    return kLoginRefused;
}

i32 GameLogin() {
    CreateGameSocket();
    switch (ConnectGameServer()) {
        case kVerdictEntered:
            g_connectionAlive = 1;
            // The caller's loop keeps drawing the connected notice while this fade runs, and
            // returns 1 when it has ended.
            SetFade(0, kFadeToBlack);
            return kLoginConnected;
        case kVerdictFull:
            return kLoginUserLimit;
        case kVerdictMaintenance:
            return kLoginMaintenance;
        default:
            return kLoginServerTrouble;
    }
}

// The action of the current state; the next state.
i32 RunState(LoginRun& run, u16* dst, i32 pitch) {
    // The notice states only draw and pass on; the blocking work sits in the state after them.
    // Doing both in one action would hold back the notice until the work was over, because the
    // picture is presented after the action.
    switch (run.state) {
        case kLoginServerList:
            DrawServerList(dst, pitch, run);
            return run.state;
        case kLoginFields:
            g_inputEnabled = 1;
            DrawFields(dst, pitch);
            return run.state;
        case kLoginSigningIn:
            TwoLineBox(dst, pitch, "로그인 서버에 접속중입니다.", "잠시만 기다려 주십시요");
            return kLoginSignIn;
        case kLoginSignIn:
            return SignIn(run);
        case kLoginUnreachable:
            TwoLineBox(dst, pitch, "로그인 서버 연결실패 하였습니다.",
                       "잠시후에 재시도 하시기 바랍니다");
            g_hangulInput.Clear();
            return kLoginPause;
        case kLoginRefused:
            ErrorBox(dst, pitch, run.errorText);
            g_hangulInput.Clear();
            return kLoginPause;
        case kLoginPause:
            // Nothing is drawn here: the sleep comes before this turn's present, so the message
            // presented on the turn before stays visible for the two seconds.
            plat::Sleep(kPauseMs);
            // The ID is kept and the password field made active, so the player returns to the
            // panel with only the password to type again.
            std::memset(g_loginPassword, 0, sizeof g_loginPassword);
            g_loginField = 1;
            return kLoginFields;
        case kLoginConnecting:
            TwoLineBox(dst, pitch, "현재 게임서버에 접속중이오니", "잠시만 기다리십시요.");
            return kLoginGameLogin;
        case kLoginGameLogin:
            return GameLogin();
        case kLoginConnected:
            TwoLineBox(dst, pitch, "게임서버에 접속되었습니다.", "잠시만 기다리십시요.");
            g_authLink.Close();
            return run.state;
        case kLoginUserLimit:
            ThreeLineBox(dst, pitch, "현재 접속자 제한으로 인하여");
            return kLoginPause;
        case kLoginServerTrouble:
            ThreeLineBox(dst, pitch, "현재 서버과부하나 기타이상으로");
            return kLoginPause;
        case kLoginMaintenance:
            ThreeLineBox(dst, pitch, "현재 서버시스템 점검시간으로");
            return kLoginPause;
        default:
            return run.state;
    }
}

// Used by both ways out that return 0. Clearing the flag along with the link makes a later run
// connect again.
void Leave() {
    g_authLink.Close();
    g_authLinkConnected = 0;
}

}  // namespace

void DrawMaskedText(u16* pixels, i32 x, i32 y, u16 colour, const char* text, i32 pitch) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i)
        g_font.DrawJohabText(pixels, x + 6 * static_cast<i32>(i), y, "*", colour, pitch);
}

// Codes without a case, 0 among them, give "Unknown Error", so the result is never null.
const char* SignInMessage(i32 result) {
    switch (result) {
        case -1:
            return "Network Error";
        case -100:
            return "DB Error";
        case -102:
            return "입력값이 올바르지 않습니다.";
        case -103:
            return "등록되지 않은 아이디입니다.";
        case -104:
            return "정지된 아이디 입니다.";
        case -105:
            return "일시 정지된 아이디 입니다.";
        case -107:
            return "존재하지 않는 아이디 입니다.";
        case -108:
            return "아이디는 현재 사용하고 있습니다.";
        case -109:
            return "비밀번호가 올바르지 않습니다.";
        case -110:
            return "아이디는 현재 접속중입니다.";
        case -112:
            return "IP는 현재 사용정지 되었습니다.";
        default:
            return "Unknown Error";
    }
}

namespace screens {
i32 LastLoginState() {
    return g_lastState;
}
void SetLoginTurnHook(LoginTurnHook hook) {
    g_turnHook = hook;
}
}  // namespace screens

i32 RunLoginScreen() {
    plat::SetCursor(g_cursors[0]);
    // Sockets need no start-up here, so the screen cannot fail before it runs.
    LoginRun run;
    ClearFields();
    g_inputMaxLength = 13;
    g_hangulInput.SetMaxLength(13);
    // A key pressed before the screen opened must not act on its first turn.
    g_lastKey = 0;
    SetFade(255, kFadeFromBlack);
    g_bmpLoader.LoadBmp(InstallFile("\\login.bmp"), &g_backdrop);

    for (;;) {
        g_lastState = run.state;
        PumpOneMessage();
        if (MainWindowGone()) {
            Leave();
            return 0;
        }
        PollMouse();
        g_clock.Update();
        u16* const dst = g_workPixels;
        const i32 pitch = g_workPitchPixels;
        CopyImageToWorkSurface(g_backdrop);

        // The action's new state takes effect on the next turn; the keys
        // and buttons below act on this turn's state, and their choice wins.
        const i32 current = run.state;
        // Without a work surface the state stands still, while the input below is still handled.
        i32 next = dst ? RunState(run, dst, pitch) : current;

        // The two bounds keep the selection within 0 to g_serverCount - 1; it stops at the ends
        // and does not wrap.
        if (g_lastKey == plat::kVkUp && g_selectedServer > 0) --g_selectedServer;
        if (g_lastKey == plat::kVkDown && g_selectedServer < g_serverCount - 1) ++g_selectedServer;

        const i32 x = g_mousePos.x, y = g_mousePos.y;
        if (g_mouseClick == 1) {
            if (kServerList.Contains(x, y)) {
                // The box reaches below the last row: y = 300 gives row 1, but y = 365 gives 81 /
                // 16 = 5, which would write past rowPressed without the test. The top edge is
                // outside the box, so the difference is never negative.
                const i32 row = (y - 284) / 16;
                if (row < kServerRows) run.rowPressed[row] = 1;
            }
            if (kOkBox.Contains(x, y)) run.okPressed = 1;
            if (kCancelBox.Contains(x, y)) run.cancelPressed = 1;
            g_mouseClick = 0;
        }
        if (g_leftButtonUp == 1 || g_lastKey != 0) {
            // Rows without a server are ignored: with two servers a release at y = 320 gives row 2
            // and changes nothing.
            if (kServerList.Contains(x, y) && (y - 284) / 16 < g_serverCount)
                g_selectedServer = static_cast<i8>((y - 284) / 16);
            std::memset(run.rowPressed, 0, sizeof run.rowPressed);
            // A button acts only when both the press and the release fell inside its box; Enter
            // and Escape stand in for the two buttons.
            if ((kOkBox.Contains(x, y) && run.okPressed) || g_lastKey == plat::kVkReturn) {
                // The key is used up here. Left set, one Enter on the server list would open the
                // fields and, on the next turn, start the sign-in with them empty.
                g_lastKey = 0;
                if (current == kLoginFields) {
                    next = kLoginSigningIn;
                } else if (current == kLoginServerList) {
                    g_inputEnabled = 1;
                    next = kLoginFields;
                }
            } else if ((kCancelBox.Contains(x, y) && run.cancelPressed) ||
                       g_lastKey == plat::kVkEscape) {
                g_lastKey = 0;
                // Cancel goes back one step from the fields, wiping what was typed; in every other
                // state it leaves the screen.
                if (current == kLoginFields) {
                    g_hangulInput.Clear();
                    ClearFields();
                    g_loginField = 0;
                    next = kLoginServerList;
                } else {
                    Leave();
                    return 0;
                }
            }
            g_leftButtonUp = 0;
            run.okPressed = 0;
            run.cancelPressed = 0;
        }
        // Assigned last, so that a button or key handled above overrides the state the action had
        // chosen.
        run.state = next;

        if (dst) {
            // Drawn after the state's action so that the pressed button lies over the panel.
            if (run.okPressed) Blit(dst, pitch, 2, 0, 418, 350);
            if (run.cancelPressed) Blit(dst, pitch, 2, 1, 466, 375);
        }
        // The turn that completes the fade returns without presenting.
        if (ScreenFadeFrame(g_clock.now)) {
            g_lastState = run.state;
            return 1;
        }
        PresentWorkSurface();
        if (g_turnHook) g_turnHook(current);
        plat::Sleep(10);
    }
}
