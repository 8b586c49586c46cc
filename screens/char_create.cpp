/*
 * Runs the character creation as one blocking loop that takes input, draws and presents a frame,
 * until a result is returned. The loop keeps its own state in a local Creation, while the mouse,
 * the last key and the typed text come from shared globals. OK or Enter leads to Create, which
 * checks the name, sends the request and reads the answer. CreationName turns the typed text into
 * the bytes of that request, so the length check is made on exactly what the server gets.
 */
#include "screens/char_create.h"

#include <cstdio>
#include <cstring>

#include "core/game_clock.h"
#include "core/run_end.h"
#include "core/textconv.h"
#include "display/display_setup.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "net/commands.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "screens/world_entry.h"
#include "sound/sound_table.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/modal.h"
#include "ui/mouse.h"
#include "ui/rect.h"
#include "world/view_panel.h"

const char* const kClassNames[4] = {"퇴마무사", "강신술사", "천상궁사", "금강력사"};

namespace {

constexpr i32 kFigureSet = 9 * 256 + 6;
constexpr i32 kScreenSheet = 9 * 256 + 7;
constexpr i32 kFigureFrames = 8;
constexpr i32 kFigureStepMs = 200;
constexpr int kNameBytes = 12;
// Counted in bytes after the conversion to Wansung: two Hangul syllables or four ASCII letters are
// enough.
constexpr int kShortestName = 4;
constexpr i32 kNameTaken = -201;
constexpr u16 kWhite = 0xFFFF;

// The screen's hit boxes (strict: every edge is outside).
constexpr ui::Rect kOkBox = ui::Strict(500, 381, 562, 396);
constexpr ui::Rect kBackBox = ui::Strict(530, 404, 572, 419);
constexpr ui::Rect kLeftBox = ui::Strict(73, 221, 187, 268);
constexpr ui::Rect kRightBox = ui::Strict(450, 221, 560, 268);
// The right arrow's release box reaches one pixel further than its press box.
constexpr ui::Rect kRightReleaseBox = ui::Strict(450, 221, 561, 268);

enum class Pending { None, NameTaken, NameShort };

struct Creation {
    u8 cls = 0;
    i32 frame = 0;
    i32 lastStep = 0;
    Pending pending = Pending::None;
    u8 okPressed = 0, backPressed = 0, leftPressed = 0, rightPressed = 0;
    // Four signed bytes per class, starting at 4 * cls: class 2 uses 8 to 11. They stay zero when
    // the server's reply does not come.
    i8 figures[16] = {};
};

void DrawFrame(u16* dst, i32 pitch, i32 set, i32 animation, i32 frame, i32 x, i32 y) {
    const CAnimation* a = FindAnimation(FindSpriteSet(set), animation);
    // Both limits must hold, so a frameCount above kMaxFrames does not widen the range of frames
    // that can be drawn.
    if (!a || frame < 0 || frame >= a->frameCount || frame >= kMaxFrames) return;
    g_renderer.BlitRle(dst, a->frames[frame], x, y, a->frameTokens[frame], pitch);
}

// A class figure right-aligned in `cells` digit cells; a negative one gets
// its minus sign before the digits (it may reach left of x).
void DrawFigure(u16* dst, i32 pitch, i32 x, i32 y, i32 value, i32 cells) {
    if (value >= 0) {
        g_font.DrawNumber(dst, x, y, value, cells, 0, pitch);
        return;
    }
    char text[8];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    // A digit cell is 6 pixels wide. With 3 cells, -5 has 2 characters and starts at x + 6, while
    // -100 has 4 and starts at x - 6.
    g_font.DrawText(dst, x + 6 * (cells - n), y, text, 0, pitch);
}

void PlayInterfaceSound(int offset) {
    if (g_sound) g_sound->Play(g_soundBaseInterface + offset, 0, 100);
}

// The limit is held twice, in the input global and in the Hangul input, and both have to change
// together.
void SetInputLength(i32 n) {
    g_inputMaxLength = n;
    g_hangulInput.SetMaxLength(n);
}

// The creation request: 1 when the server created the character.
bool Create(Creation& c) {
    PlayInterfaceSound(0);
    std::memset(g_sendBuffer, 0, sizeof g_sendBuffer);
    // Commit comes before GetText, so that the name is read after a syllable still being composed
    // has been settled.
    g_hangulInput.Commit();
    u8 name[kNameBytes];
    if (CreationName(g_hangulInput.GetText(), name) < kShortestName) {
        g_hangulInput.Clear();
        g_inputEnabled = 1;
        c.pending = Pending::NameShort;
        return false;
    }
    // The name goes in after the command is built, at offset 10; with its 12 bytes that makes the
    // 22 sent.
    BuildLobbyCommand(kLobbyCreate, c.cls);
    std::memcpy(g_sendBuffer + 10, name, kNameBytes);
    SendLobbyBuffer(22);
    g_hangulInput.Clear();
    u8 reply[4] = {};
    // No reply within the wait counts as a refusal, never as a creation.
    const bool came = ReadLobbyReply(reply, 4);
    // A signed little-endian number: the bytes 37 FF FF FF give -201, the name-taken code. Without
    // a reply the zeros would read as 0, a success, so `came` is tested too.
    const i32 result = static_cast<i32>(u32(reply[0]) | u32(reply[1]) << 8 | u32(reply[2]) << 16 |
                                        u32(reply[3]) << 24);
    if (came && result >= 0) {
        g_inputEnabled = 0;
        SetInputLength(60);
        return true;
    }
    // A refusal or a missing reply leaves the screen open for another try, with the typed text
    // already cleared. Only the name-taken code also gets a message.
    g_inputEnabled = 1;
    if (came && result == kNameTaken) {
        g_hangulInput.Clear();
        c.pending = Pending::NameTaken;
    }
    return false;
}

void Draw(u16* dst, i32 pitch, const Creation& c) {
    DrawFrame(dst, pitch, kFigureSet, c.cls, c.frame, 240, 120);
    if (c.okPressed) DrawFrame(dst, pitch, kScreenSheet, 7, 0, 502, 370);
    if (c.backPressed) DrawFrame(dst, pitch, kScreenSheet, 7, 1, 528, 402);
    if (c.leftPressed) DrawFrame(dst, pitch, kScreenSheet, 8, 0, 70, 215);
    if (c.rightPressed) DrawFrame(dst, pitch, kScreenSheet, 8, 1, 443, 215);
    g_font.DrawText(dst, 295, 90, kClassNames[c.cls], kWhite, pitch);
    for (int k = 0; k < 4; ++k)
        DrawFigure(dst, pitch, 115, 319 + 24 * k, c.figures[4 * c.cls + k], 3);
    // The underscore follows the text at 6 pixels per typed byte: after 4 bytes it stands at 285 +
    // 24 = 309.
    const char* typed = g_hangulInput.GetText();
    g_font.DrawJohabText(dst, 285 + 6 * static_cast<i32>(std::strlen(typed)), 387, "_", kWhite,
                         pitch);
    g_font.DrawJohabText(dst, 285, 387, typed, kWhite, pitch);
}

}  // namespace

int CreationName(const char* typed, u8 (&out)[12]) {
    std::memset(out, 0, sizeof out);
    const size_t n = std::strlen(typed);
    char johab[64] = {};
    char wansung[64] = {};
    // At most 63 bytes are copied, so the zeroed buffer keeps its terminator for the conversion.
    std::memcpy(johab, typed, n < sizeof johab - 1 ? n : sizeof johab - 1);
    JohabToWansung(johab, wansung);
    // A character the code table does not know converts to zeros: the name
    // ends there, as the server will read it.
    const size_t len = strnlen(wansung, sizeof wansung);
    // One ASCII letter and six Hangul syllables make 13 bytes; a cut at 12 would split the last
    // syllable, so 11 are kept. A full 12-byte name has no terminator in `out`.
    const size_t cut = Cp949CutLength(wansung, len, len < kNameBytes ? len : kNameBytes);
    std::memcpy(out, wansung, cut);
    return static_cast<int>(cut);
}

i32 CreateCharacterScreen() {
    Creation c;
    g_lastKey = 0;
    SetInputLength(13);
    g_inputEnabled = 1;
    SendLobbyRequest(kLobbyFigures);
    u8 figures[16] = {};
    if (ReadLobbyReply(figures, sizeof figures)) std::memcpy(c.figures, figures, sizeof figures);
    // The clock is read after the wait for the server, so that wait does not count towards the
    // first animation step.
    g_clock.Update();
    c.lastStep = g_clock.now;

    for (;;) {
        if (g_connectionAlive.load() == 0) {
            NoteFailedEnd("the game server closed the connection during the character creation");
            return 0;
        }
        PumpOneMessage();
        if (MainWindowGone()) return 0;
        PollMouse();
        if (g_music) g_music->Poll();
        g_clock.Update();
        const i32 now = g_clock.now;
        if (ClockPassed(now, c.lastStep, kFigureStepMs)) {
            // Restarts from `now`, so a long pause moves the figure by one frame and is not caught
            // up.
            c.lastStep = now;
            c.frame = (c.frame + 1) % kFigureFrames;
        }
        CopyImageToWorkSurface(g_creationBackdrop);

        const i32 x = g_mousePos.x, y = g_mousePos.y;
        if (g_mouseClick == 1) {
            if (kOkBox.Contains(x, y)) c.okPressed = 1;
            if (kBackBox.Contains(x, y)) c.backPressed = 1;
            if (kLeftBox.Contains(x, y)) c.leftPressed = 1;
            if (kRightBox.Contains(x, y)) c.rightPressed = 1;
            g_mouseClick = 0;
        }
        // The box under the pointer at the release decides; the pressed flags only choose which
        // button images are drawn. Enter acts as OK wherever the pointer is, because it is tested
        // first.
        if (g_leftButtonUp == 1 || g_lastKey == plat::kVkReturn) {
            if (kOkBox.Contains(x, y) || g_lastKey == plat::kVkReturn) {
                if (Create(c)) return 1;
            } else if (kBackBox.Contains(x, y)) {
                PlayInterfaceSound(2);
                g_hangulInput.Clear();
                g_mouseClick = 0;
                return -1;
            } else if (kLeftBox.Contains(x, y)) {
                if (c.cls > 0) --c.cls;
            } else if (kRightReleaseBox.Contains(x, y)) {
                if (c.cls < 3) ++c.cls;
            }
            g_leftButtonUp = 0;
            c.okPressed = c.backPressed = c.leftPressed = c.rightPressed = 0;
        }

        u16* const dst = g_workPixels;
        const i32 pitch = g_workPitchPixels;
        if (dst) Draw(dst, pitch, c);
        if (c.pending != Pending::None) {
            const char* text =
                c.pending == Pending::NameTaken ? "중복된 캐릭터 입니다." : "이름은 4자이상입니다.";
            // Cleared before the box opens, so one refusal gives one message. The box comes after
            // Draw, over the finished picture.
            c.pending = Pending::None;
            if (dst) ShowModalMessage(dst, text, 0);
        }
        PresentWorkSurface();
        plat::Sleep(10);
    }
}
