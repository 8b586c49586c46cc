#include "tests/screens/screen_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/game_clock.h"
#include "core/game_state.h"
#include "core/install_settings.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/textconv.h"
#include "display/display_setup.h"
#include "display/fade.h"
#include "display/sprite.h"
#include "net/game_socket.h"
#include "net/receive.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "screens/login.h"
#include "screens/net_clients.h"
#include "screens/world_entry.h"
#include "sound/sound_table.h"
#include "tests/support/golden.h"
#include "tests/support/support.h"
#include "ui/hangul_input.h"
#include "ui/input_state.h"
#include "ui/modal.h"
#include "ui/mouse.h"
#include "world/map.h"
#include "world/map_files.h"
#include "world/map_setup.h"
#include "world/view_panel.h"

namespace screentest {

// In C++20 a u8 literal has the type char8_t, which std::string does not take; the bytes are
// copied unchanged up to the terminating zero.
std::string U(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

namespace {

// The field must hold 13 bytes: at most 12 of text, and zeros behind them, so that it stays
// terminated and keeps no tail of a longer old value. "abcdefghijklm" is stored as "abcdefghijkl".
void CopyField(char* field, const char* text) {
    const size_t n = strnlen(text, 12);
    std::memset(field, 0, 13);
    std::memcpy(field, text, n);
}

// What the program's window procedure does for these screens.
plat::LResult ScreenProc(plat::WindowId w, u32 msg, plat::WParam wp, plat::LParam lp) {
    switch (msg) {
        case plat::kMsgKeyDown: {
            // Recorded before the typing check, so that the last key is known even while text
            // input is off.
            g_lastKey = static_cast<i32>(wp);
            if (g_inputEnabled != 1) break;
            const int vk = static_cast<int>(wp);
            if (vk == plat::kVkReturn) {
                g_inputEnabled = 0;
                g_hangulInput.Commit();
                return 0;
            }
            // The edited text must be saved before the editor is cleared and refilled with the
            // other field. Both pointers depend on g_loginField, so it flips last.
            if (vk == plat::kVkTab) {
                char* from = g_loginField == 0 ? g_loginId : g_loginPassword;
                const char* other = g_loginField == 0 ? g_loginPassword : g_loginId;
                CopyField(from, g_hangulInput.text);
                g_hangulInput.Clear();
                const size_t n = std::strlen(other);
                std::memcpy(g_hangulInput.text, other, n);
                g_hangulInput.length = static_cast<i32>(n);
                g_loginField = g_loginField == 0 ? 1 : 0;
            }
            // Backspace passes even when the text is full, or a full field could not be shortened.
            // With a limit of 13, other keys pass at lengths up to 11 and are dropped at 12.
            if (g_hangulInput.length < g_inputMaxLength - 1 || vk == plat::kVkBack)
                g_hangulInput.OnKey(static_cast<u8>(wp & 0xFF));
            break;
        }
        case plat::kMsgKeyUp:
            if (wp == plat::kVkShift) g_hangulInput.shift = 0;
            // The release of any key clears this, even while another key is still held.
            g_lastKey = 0;
            break;
        case plat::kMsgLButtonDown:
            g_leftButtonUp = 0;
            break;
        case plat::kMsgLButtonUp:
            g_leftButtonUp = 1;
            break;
        case plat::kMsgDestroy:
            plat::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return plat::DefWindowProc(w, msg, wp, lp);
}

// The data every screen test draws with, loaded once per process.
void LoadScreenData(const std::string& kit) {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    testsupport::UseSettingsOf(kit);
    g_font.LoadFonts();
    LoadCodeTable();
    BuildCodeTableInverse();
    BuildLevelTable();
    LoadObjectList();
    LoadGroundTiles();
    LoadWorldMap();
    FillMapPointerTables();
}

}  // namespace

void ScreenTest::SetUp() {
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    oldDir_ = cwd;
    kit_ = testsupport::CopyDatakit();
    LoadScreenData(kit_);
    testsupport::UseSettingsOf(kit_);
    // Login.ini is read from the current folder.
    ASSERT_EQ(chdir(kit_.c_str()), 0);
    ASSERT_TRUE(plat::InitWith(plat::Backend::Headless));
    ResetMessageState();
    plat::WindowId window = 0;
    ASSERT_EQ(CreateMainWindow(ScreenProc, &window), kOk);
    ASSERT_TRUE(plat::DisplayOpen(window));
    ASSERT_TRUE(LockSurfaces());
    plat::headless::ClearLog();

    CreateNetEvent();
    ClearPlayerBlock();
    ResetRecordTables();
    for (int i = 0; i < 4; ++i) g_spellQuickSlots[i] = 255;
    g_highestCharIndex = 0;
    g_map.ownCharIndex = 0;
    std::memset(g_serverNames, 0, sizeof g_serverNames);
    std::memset(g_serverAddresses, 0, sizeof g_serverAddresses);
    std::strcpy(g_serverNames[0], "Alpha");
    std::strcpy(g_serverAddresses[0], "127.0.0.1");
    std::strcpy(g_serverNames[1], "Beta");
    std::strcpy(g_serverAddresses[1], "127.0.0.1");
    g_serverCount = 2;
    g_selectedServer = 0;
    g_loginField = 0;
    g_inputEnabled = 0;
    g_lastKey = 0;
    g_leftButtonUp = 1;
    g_mouseClick = g_mouseLatch = g_mouseHeld = 0;
    g_hangulInput.Reset();
    g_connectionAlive = 0;
    g_authLinkConnected = 0;
    g_inWorld = 0;
    g_receivePartial = 0;
    g_receiveStatus = 0;
    SetFade(0, kFadeNone);
    // The clock starts afresh with each case, maybe before where the case
    // before left it: no stamp of that case may lie ahead of it.
    g_fadeStamp = 0;
    g_clock = CClock();
    SoundInit();
    plat::headless::ClearLog();
    // Each case's clock may start behind where the case before left it:
    // stamps from then would hold back the fades and the clock's steps.
    g_fadeStamp = 0;
    g_clock = CClock();
    g_clock.Update();
}

// The client ends of the connections close before the server peers are destroyed, and the platform
// goes down after the sound that runs on it.
void ScreenTest::TearDown() {
    g_authLink.Close();
    CloseGameSocket();
    g_connectionAlive = 0;
    game_.reset();
    login_.reset();
    SoundShutdown();
    plat::Shutdown();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
}

void ScreenTest::StartLoginServer(const std::vector<std::string>& switches,
                                  const std::string& accounts, int returnTimeoutMs) {
    login_ = std::make_unique<testsupport::LoginServer>(
        accounts.empty() ? testsupport::kSampleLoginAccounts : accounts, switches);
    ASSERT_GT(login_->Port(), 0);
    // The ini file must be in the kit, the current folder, before the link is created, since
    // Create gets only the relative name.
    ASSERT_TRUE(login_->WriteIni(kit_, returnTimeoutMs));
    _AUTHLINK_CREATE_INFO info{};
    info.hostWindow = g_hwnd;
    info.caption = "velmora";
    info.iniPath = "Login.ini";
    info.notifyMode = 1;
    info.closeNotify = &g_authLinkClosedEvent;
    info.hooks = AuthLinkHooks();
    ASSERT_EQ(g_authLink.Create(&info), 1);
}

void ScreenTest::StartGameServer(const std::vector<std::string>& switches,
                                 const std::string& accounts) {
    // The new server is constructed before the old one is destroyed, so both exist for a moment;
    // the port is therefore taken from the new object each time.
    game_ = std::make_unique<nettest::GameServer>(switches, "", accounts);
    ASSERT_GT(game_->Port(), 0);
    g_gameServerPort = static_cast<u16>(game_->Port());
}

// Returns -1 if no socket could be made, otherwise the server's verdict. Only kVerdictEntered
// marks the connection as alive.
i32 ScreenTest::GameLogin(i32 key) {
    g_loginKey = key;
    if (CreateGameSocket() == 0) return -1;
    const i32 v = ConnectGameServer();
    if (v == kVerdictEntered) g_connectionAlive = 1;
    return v;
}

void ScreenTest::Script(const std::string& text) {
    const std::string path = kit_ + "/input.txt";
    testsupport::WriteBytes(path, text);
    ASSERT_TRUE(plat::headless::LoadInputScript(path));
}

std::vector<std::string> ScreenTest::Logged(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind from position 0 matches only at the start of a line; an empty prefix returns the whole
    // log.
    for (const std::string& l : plat::headless::Log())
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

std::vector<u16> ScreenTest::Frame() const {
    return plat::headless::LastFrame();
}

u16 ScreenTest::Pixel(int x, int y) const {
    const std::vector<u16> f = Frame();
    // Without a full frame the result is 0, the same as a black pixel.
    return f.size() == 640u * 480u ? f[y * 640 + x] : 0;
}

void ScreenTest::ExpectGolden(const std::string& name) const {
    ExpectGoldenFrame(Frame(), name);
}

void ExpectGoldenFrame(const std::vector<u16>& f, const std::string& name) {
    ASSERT_EQ(f.size(), 640u * 480u);
    testsupport::ExpectGoldenPicture(
        plat::ToRgb8(f.data(), 640, 480, 640, plat::PixelFormat::Rgb565), "screens", name);
}

// Works on a copy, so the caller's picture is unchanged; it must be 640 pixels wide. If the
// animation or frame does not exist, the copy comes back as it was.
std::vector<u16> Drawn(const std::vector<u16>& under, int set, int anim, int frame, int x, int y) {
    std::vector<u16> out = under;
    const CAnimation* a = FindAnimation(FindSpriteSet(set), anim);
    if (a && frame < a->frameCount)
        g_renderer.BlitRle(out.data(), a->frames[frame], x, y, a->frameTokens[frame], 640);
    return out;
}

// The mask clears the lowest bit of red, green and blue, so the shift moves no bit into the
// neighbouring channel. Each half is rounded down: 0xFFFF with 0 gives 0x7BEF, and 0xFFFF with
// itself gives 0xF7DE.
u16 Half(u16 a, u16 b) {
    return static_cast<u16>(((a & 0xF7DE) >> 1) + ((b & 0xF7DE) >> 1));
}

}  // namespace screentest
