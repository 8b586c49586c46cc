#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/frame.h"
#include "app/wndproc.h"
#include "core/defs.h"
#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/player.h"
#include "core/random.h"
#include "core/run_end.h"
#include "core/textconv.h"
#include "display/bmp.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/light.h"
#include "display/screen_images.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "net/records.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "screens/char_select.h"
#include "screens/loading.h"
#include "screens/login.h"
#include "screens/return_select.h"
#include "screens/update_check.h"
#include "sound/sound_table.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/modal.h"
#include "world/map_files.h"
#include "world/map_setup.h"
#include "world/view_panel.h"

u8 g_windowActive = 0;

namespace {

// Calls of the frame driver in a row that follow at once on the one before,
// before the loop waits for the next millisecond.
constexpr int kTurnsAtOnce = 8;

// Leaves nothing running into static destruction.
void StopBackgroundWork() {
    // The thread stops before its socket is closed. When the window was destroyed, ShutdownGame
    // has already made these first two calls, so both must tolerate being repeated.
    StopReceiveThread();
    CloseGameSocket();
    StopLoadingScreen();
}

}  // namespace

void ConstructGlobals() {
    g_font.LoadFonts();             // the map's view panel builds the font
    g_bmpLoader.ReadStoredDepth();  // the BMP loader reads edit.cfg
}

void LoadGameData(bool loadingScreen) {
    ClearPlayerBlock();
    for (int i = 0; i < 4; ++i) g_spellQuickSlots[i] = 255;
    LoadCodeTable();
    if (LoadNotice()) g_noticePresent = 1;
    LoadGuildNames();
    BuildCodeTableInverse();
    SetupMapViewport();
    BuildLevelTable();
    BuildLightMasks();
    g_bmpLoader.LoadBmp(InstallFile("\\title.bmp"), &g_backdrop);
    if (std::FILE* f = plat::OpenFile(InstallFile("\\check.txt"), "wb")) std::fclose(f);
    g_bmpLoader.LoadBmp(InstallFile("\\colorbar.bmp"), &g_colorBar);
    g_bmpLoader.LoadBmp(InstallFile("\\mun-col.bmp"), &g_guildColorImage);

    if (loadingScreen) StartLoadingScreen();

    g_loadProgress = 1.0f;
    LoadGameTables();
    g_loadProgress = 3.0f;
    g_cellColorImage.Recreate(640, 480);
    g_savedFrame.Recreate(640, 480);
    LoadObjectList();
    g_loadProgress = 80.0f;
    LoadGroundTiles();
    g_loadProgress = 90.0f;
    LoadWorldMap();
    g_loadProgress = 100.0f;
    std::memset(g_chatLines, 0, sizeof g_chatLines);
    g_chatIndex = 0;
    g_chatTop = 0;
    FillMapPointerTables();

    if (loadingScreen) EndLoadingScreen();  // fades to black; the thread has ended and been joined
}

int InitGame() {
    g_clock.Update();
    // Our four cursor kinds stand in for the cursor resources.
    for (int i = 0; i < 4; ++i) g_cursors[i] = static_cast<plat::CursorKind>(i);
    LockSurfaces();
    plat::SetCursor(g_cursors[0]);
    LoadGameData(true);
    if (MainWindowGone()) {  // closed during loading
        SoundShutdown();
        return 0;
    }

    PlayMusic("char.mp3");  // stops the opening music first
    g_receiveStatus = 0;
    CreateNetEvent();
    if (!RunLoginScreen()) {
        SoundShutdown();
        return 0;
    }
    g_bmpLoader.LoadBmp(InstallFile("\\charback.bmp"), &g_backdrop);
    g_bmpLoader.LoadBmp(InstallFile("\\createcaric.bmp"), &g_creationBackdrop);
    if (!EnterCharacterSelection()) {
        SoundShutdown();
        return 0;
    }
    SetFade(255, 2);  // fade in from black
    PlaceCameraOnOwnCharacter();
    StartReceiveThread();
    AppendCheckLog("이니셜 라이징 끝", 0);
    if (const char* music = FactionMusic(g_myFaction)) PlayMusic(music);
    g_inputEnabled = 0;
    g_inputMaxLength = 60;
    g_hangulInput.SetMaxLength(g_inputMaxLength);
    g_receivePartial = 0;
    g_receiveStatus = 0;
    g_inWorld = 1;
    return 1;
}

void ShutdownGame() {
    StopReceiveThread();
    CloseGameSocket();
    SoundShutdown();
}

namespace {

// The entry's steps up to the end of the message loop: the status of an end
// that nothing failed in (the updater started, the quit code, 0).
int RunProgram() {
    SeedRandom(plat::GetTickCount());
    plat::WindowId window = 0;
    if (CreateMainWindow(MainWndProc, &window) != kOk) {
        NoteFailedEnd("the main window could not be made");
        return 0;
    }

    const int update = RunUpdateCheck();
    if (update == 0) {
        plat::ShellOpen("Patcher.exe");
        return kExitPatcherStarted;
    }
    if (update == 2) {
        // The update check has noted what failed; this only covers a path
        // that did not.
        NoteFailedEnd("the update check failed");
        plat::MessageBox(window, "시스템 초기화실패초기화 에러로 인하여 종료됩니다.", "초기화실패",
                         plat::kMbIconError);
        return 0;
    }
    SoundInit();
    display::SetLevelSink(ApplySoundLevels);
    if (InitDisplay(window) != kOk) {
        NoteFailedEnd("the display could not be set up");
        plat::MessageBox(window, "다이렉트 드로우 초기화실패에러로 인하여 종료됩니다.",
                         "다이렉트 드로우 초기화실패", plat::kMbIconError);
        return 0;
    }
    SetMapPixelDepth(g_detectedDepth);

    return InitGame() ? RunMessageLoop() : 0;
}

}  // namespace

int RunStartup() {
    ResetRunEnd();
    const int result = RunProgram();
    StopBackgroundWork();
    // What the record walk counted since its last summary, before the end's line.
    ReportRecordWalkFaults(true);
    const std::string failure = FailedEnd();
    if (result == kExitPatcherStarted || failure.empty()) return result;
    std::fprintf(stderr, "velmora: %s\n", failure.c_str());
    return kExitFailed;
}

int RunMessageLoop() {
    int atOnce = 0;
    for (;;) {
        plat::Message m;
        if (plat::PeekMessage(&m, false)) {
            if (plat::GetMessage(&m) == 0) return static_cast<int>(m.wParam);
            if (!plat::TranslateAccelerator(m)) plat::DispatchMessage(m);
        } else if (g_windowActive) {
            const int ran = RunFrame();
            if (g_playPhase.load() == 2 || ran == 0) return 0;
            // Nothing is due before the frame driver's next stamp. A call
            // that left work for the next one is followed at once, a few
            // times in a row at most, so that a state that never settles
            // still lets the loop wait for the next millisecond.
            i32 due = NextFrameDue();
            if (ClockDiff(due, g_clock.now) > 0) {
                atOnce = 0;
            } else if (++atOnce > kTurnsAtOnce) {
                atOnce = 0;
                due = g_clock.now + 1;
            }
            plat::WaitMessageUntil(static_cast<u32>(due));
        } else {
            plat::WaitMessage();
        }
    }
}
