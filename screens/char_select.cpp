/*
 * Runs the character selection, from the first list request to the fade into the game.
 * EnterCharacterSelection fetches the list, loads the backdrops and enters the loop of
 * SelectCharacterScreen, whose state lives in a local Selection. A mouse press selects a slot or
 * marks a button, and the release carries the action out. Creating or deleting a character is
 * followed by a new list, read through the same ReadCharacterList path as the first. StartGame
 * exchanges the world-entry messages and starts the fade to black; the loop goes on drawing until
 * the fade reports its end.
 */
#include "screens/char_select.h"

#include <cstring>
#include <string>

#include "core/check_log.h"
#include "core/game_clock.h"
#include "core/install_settings.h"
#include "core/run_end.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/screen_images.h"
#include "display/sprite.h"
#include "net/game_socket.h"
#include "platform/clock.h"
#include "screens/char_create.h"
#include "screens/world_entry.h"
#include "sound/sound_table.h"
#include "ui/input_state.h"
#include "ui/modal.h"
#include "ui/mouse.h"
#include "ui/rect.h"
#include "world/view_panel.h"

namespace {

constexpr i32 kScreenSheet = 9 * 256 + 7;
constexpr i32 kPortraits = 6;
constexpr i32 kEmptySlotFrame = 4;
// Must stay at or above any possible list count, so that `selected < count` also fails while
// nothing is selected.
constexpr u8 kNoSlot = 99;
constexpr i32 kDoubleClickMs = 300;
constexpr u32 kEntryPauseMs = 500;

// The screen's hit boxes (strict: every edge is outside).
constexpr ui::Rect kLeftColumn = ui::Strict(78, 91, 163, 393);
constexpr ui::Rect kRightColumn = ui::Strict(364, 91, 441, 393);
constexpr ui::Rect kDeleteBox = ui::Strict(299, 329, 340, 354);
constexpr ui::Rect kStartBox = ui::Strict(299, 361, 340, 386);
constexpr ui::Rect kExitBox = ui::Strict(299, 400, 340, 418);

u16 Rd16(const u8* p) {
    return static_cast<u16>(p[0] | p[1] << 8);
}
i32 Rd32(const u8* p) {
    // The bytes are widened to u32 before shifting, so a high byte of 0x80 or more does not shift
    // into the sign of an int. FE FF FF FF gives -2.
    return static_cast<i32>(u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24);
}

const CAnimation* SheetAnimation(i32 index) {
    return FindAnimation(FindSpriteSet(kScreenSheet), index);
}

// In the slots, Plain marks the selected character, Dark the other characters and Half an empty
// place.
enum class Blit { Plain, Dark, Half };

void DrawFrame(u16* dst, i32 pitch, i32 animation, i64 frame, i32 x, i32 y,
               Blit how = Blit::Plain) {
    const CAnimation* a = SheetAnimation(animation);
    // The frame number may come from the server: only frames the animation
    // holds are drawn.
    if (!a || frame < 0 || frame >= a->frameCount || frame >= kMaxFrames) return;
    const CSprite& f = a->frames[frame];
    const i32 tokens = a->frameTokens[frame];
    switch (how) {
        case Blit::Plain:
            g_renderer.BlitRle(dst, f, x, y, tokens, pitch);
            break;
        case Blit::Dark:
            g_renderer.BlitRleTint(dst, f, x, y, 0, tokens, pitch);
            break;
        case Blit::Half:
            g_renderer.BlitRleHalf(dst, f, x, y, tokens, pitch);
            break;
    }
}

void PlayInterfaceSound(int offset) {
    if (g_sound) g_sound->Play(g_soundBaseInterface + offset, 0, 100);
}

struct Selection {
    CharacterList list;
    // Keeps its number when a new list arrives, so each use as a character compares it with the
    // current count again.
    u8 selected = kNoSlot;
    bool doubleClick = false;
    bool startRequest = false;
    bool createRequest = false;
    bool deletePending = false;
    // Set once the world entry has succeeded; it keeps another click during the fade from sending
    // a second start request.
    bool started = false;
    u8 deletePressed = 0, startPressed = 0, exitPressed = 0;
    i32 lastHeld = 0, previousHeld = 0;
};

void DrawSlot(u16* dst, i32 pitch, const Selection& s, int i) {
    // Even slots stand on the left and odd ones on the right: slot 3 is at 78 + 274 = 352, 80 +
    // 173 = 253. The click code numbers the slots the same way.
    const i32 x = 78 + (i % 2) * 274, y = 80 + (i / 2) * 173;
    DrawFrame(dst, pitch, 5, 0, x, y);
    if (i >= s.list.count) {
        DrawFrame(dst, pitch, kPortraits, kEmptySlotFrame, x + 8, y + 9, Blit::Half);
        return;
    }
    const CharacterSlot& slot = s.list.slots[i];
    DrawFrame(dst, pitch, kPortraits, slot.portrait, x + 8, y + 9,
              i == s.selected ? Blit::Plain : Blit::Dark);
    // The name is right-aligned to x + 194 at 6 pixels per byte: 8 bytes start at x + 146.
    const i32 n = static_cast<i32>(strnlen(slot.name, sizeof slot.name - 1));
    g_font.DrawText(dst, x + 194 - 6 * n, y + 44, slot.name, 0xEEEE, pitch);
    g_font.DrawNumber(dst, x + 168, y + 25, slot.figures[0], 4, 0x001F, pitch);
    for (int k = 1; k < 5; ++k)
        g_font.DrawNumber(dst, x + 168, y + 63 + 19 * (k - 1), slot.figures[k], 4, 0xFFFF, pitch);
}

// Sends a request that the server answers with a new list; false (the run
// ends, and why is noted) when the answer is not a valid list.
bool RequestList(Selection& s, u8 sub, u8 slot) {
    SendLobbyRequest(sub, slot);
    // A failed read leaves the old list in place, since the output is written only after the magic
    // number has matched.
    return ReadCharacterListOrEnd(&s.list);
}

// The start request and the two world-entry replies; false (the run ends,
// and why is noted) when either fails.
bool StartGame(Selection& s) {
    // The caller has checked that the selected slot holds a character. The two replies must be
    // read in this order, and the pauses hold up the main thread for about a second in total.
    SendLobbyRequest(kLobbyStart, s.selected);
    plat::Sleep(kEntryPauseMs);
    // The two receive calls report failure differently: -1 here, 0 for the nearby characters
    // below.
    if (ReceiveOwnCharacter() == -1) {
        AppendCheckLog("세팅실패", 0);
        NoteFailedEnd(WorldEntryFault());
        return false;
    }
    plat::Sleep(kEntryPauseMs);
    if (ReceiveNearbyCharacters() == 0) {
        AppendCheckLog("로드미실패", 0);
        NoteFailedEnd(WorldEntryFault());
        return false;
    }
    s.started = true;
    SetFade(0, kFadeToBlack);
    return true;
}

}  // namespace

bool ParseCharacterList(const u8* b, CharacterList* out) {
    if (Rd32(b) != kLobbyMagic) return false;
    CharacterList list{};
    list.magic = kLobbyMagic;
    const i32 count = Rd32(b + 4);
    // The count comes from the server and later bounds the slot index, so it is forced into range:
    // -3 becomes 0.
    list.count = count < 0 ? 0 : (count > kCharacterSlots ? kCharacterSlots : count);
    for (int i = 0; i < kCharacterSlots; ++i) {
        // Records of 32 bytes follow the 8-byte header. For slot 1 the record starts at 40, the
        // name at 44, the portrait at 58 and the five figures at 60 to 69. Slots beyond the count
        // are filled too, but are treated as empty.
        const u8* p = b + 8 + 32 * i;
        CharacterSlot& slot = list.slots[i];
        std::memcpy(slot.name, p + 4, 12);
        // All 12 bytes of the name may be in use, so the terminator needs a thirteenth.
        slot.name[12] = '\0';
        slot.portrait = Rd16(p + 18);
        for (int k = 0; k < 5; ++k) slot.figures[k] = Rd16(p + 20 + 2 * k);
    }
    *out = list;
    return true;
}

bool ReadCharacterList(CharacterList* out, std::string* why) {
    u8 bytes[kCharacterListSize] = {};
    // The reply has a fixed size whatever the count, so a short one is a failure and is not
    // parsed.
    if (!ReadLobbyReply(bytes, kCharacterListSize)) {
        if (why) *why = LobbyReplyFault("the character list", kCharacterListSize);
        return false;
    }
    if (!ParseCharacterList(bytes, out)) {
        if (why)
            *why = "the character list is not one: its magic number is " +
                   std::to_string(Rd32(bytes)) + ", not " + std::to_string(kLobbyMagic);
        return false;
    }
    return true;
}

bool ReadCharacterListOrEnd(CharacterList* out) {
    std::string why;
    if (ReadCharacterList(out, &why)) return true;
    NoteFailedEnd(why);
    return false;
}

i32 EnterCharacterSelection() {
    CharacterList list{};
    SendLobbyRequest(kLobbyList);
    if (!ReadCharacterListOrEnd(&list)) return 0;
    g_bmpLoader.LoadBmp(InstallFile("\\charback.bmp"), &g_backdrop);
    // Loaded here for CreateCharacterScreen, which copies it to the work surface on every frame.
    g_bmpLoader.LoadBmp(InstallFile("\\createcaric.bmp"), &g_creationBackdrop);
    SetFade(255, kFadeFromBlack);
    return SelectCharacterScreen(list);
}

i32 SelectCharacterScreen(CharacterList list) {
    Selection s;
    s.list = list;
    if (s.list.count > kCharacterSlots) s.list.count = kCharacterSlots;
    if (s.list.count < 0) s.list.count = 0;
    plat::SetCursor(g_cursors[0]);

    for (;;) {
        if (g_connectionAlive.load() == 0) {
            NoteFailedEnd("the game server closed the connection during the character selection");
            return 0;
        }
        PumpOneMessage();
        if (MainWindowGone()) return 0;
        PollMouse();
        if (g_music) g_music->Poll();
        g_clock.Update();
        const i32 now = g_clock.now;

        if (g_mouseHeld != 0) {
            // Two presses less than 300 ms apart make a double click: 1000 and 1250 do, 1000 and
            // 1300 do not. The result stands until the next press.
            s.previousHeld = s.lastHeld;
            s.lastHeld = now;
            s.doubleClick = ClockDiff(s.lastHeld, s.previousHeld) < kDoubleClickMs;
            g_mouseHeld = 0;
        }
        CopyImageToWorkSurface(g_backdrop);

        const i32 x = g_mousePos.x, y = g_mousePos.y;
        if (g_mouseClick == 1) {
            i32 slot = -1;
            if (kLeftColumn.Contains(x, y)) {
                g_mouseClick = 0;
                // The column box lets y run from 92 to 392, so the row is 0 or 1: y = 300 gives
                // 209 / 155 = 1, slot 2 here and slot 3 in the right column.
                slot = 2 * ((y - 91) / 155);
            } else if (kRightColumn.Contains(x, y)) {
                g_mouseClick = 0;
                slot = 2 * ((y - 91) / 155) + 1;
            }
            if (slot >= 0) {
                s.selected = static_cast<u8>(slot);
                // A double click only leaves a request, carried out at the release: start on a
                // slot with a character, create on an empty one.
                if (s.doubleClick) {
                    if (slot < s.list.count)
                        s.startRequest = true;
                    else
                        s.createRequest = true;
                }
            }
        }
        if (g_mouseClick == 1 && 299 < x && x < 340) {
            if (329 < y && y < 354) s.deletePressed = 1;
            if (361 < y && y < 386) s.startPressed = 1;
            if (400 < y && y < 418) s.exitPressed = 1;
            g_mouseClick = 0;
        }

        // The requests from a double click work wherever the button is released. The three buttons
        // need both the press and the release inside their box.
        if (g_leftButtonUp == 1) {
            if (s.createRequest) {
                s.createRequest = false;
                if (s.list.count < kCharacterSlots) {
                    PlayInterfaceSound(3);
                    g_mouseClick = 0;
                    // The creation screen runs its own loop inside this call. Back (-1) keeps the
                    // present list; 0 means the connection or window is gone, which the checks at
                    // the top of the next pass pick up.
                    if (CreateCharacterScreen() > 0 && !RequestList(s, kLobbyList, 0)) return 0;
                }
            } else if (kDeleteBox.Contains(x, y) && s.deletePressed) {
                if (s.selected < s.list.count) s.deletePending = true;
            } else if ((kStartBox.Contains(x, y) && s.startPressed) || s.startRequest) {
                if (s.selected != kNoSlot && !s.started) {
                    PlayInterfaceSound(4);
                    // An empty slot gets the sound but no request: with 2 characters, slot 2 stops
                    // at this test.
                    if (s.selected < s.list.count && !StartGame(s)) return 0;
                }
            } else if (kExitBox.Contains(x, y) && s.exitPressed) {
                // Leaving by choice gives the same 0 as a lost connection; the difference is that
                // no failure is noted.
                return 0;
            } else if (x == 639 && y == 479) {
                return 0;
            }
            g_leftButtonUp = 0;
            s.deletePressed = s.startPressed = s.exitPressed = 0;
        }

        u16* const dst = g_workPixels;
        const i32 pitch = g_workPitchPixels;
        if (dst) {
            for (int i = 0; i < kCharacterSlots; ++i) DrawSlot(dst, pitch, s, i);
            if (s.deletePressed) DrawFrame(dst, pitch, 4, 0, 298, 329);
            if (s.startPressed) DrawFrame(dst, pitch, 4, 1, 294, 362);
            if (s.exitPressed) DrawFrame(dst, pitch, 4, 2, 298, 399);
        }

        if (s.deletePending) {
            // The question waits until the slots are drawn, so that it appears over them. Without
            // a surface to ask on, nothing is deleted.
            s.deletePending = false;
            if (dst && ShowModalMessage(dst, "정말로 지우시겠습니까 ?", 1) == 1 &&
                !RequestList(s, kLobbyDelete, s.selected))
                return 0;
        }

        // Reads the clock again instead of using `now`, which is out of date when the creation
        // screen has run during this pass. This is the one place that returns 1.
        if (ScreenFadeFrame(g_clock.now)) return 1;
        PresentWorkSurface();
        plat::Sleep(10);
    }
}
