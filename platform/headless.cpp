// The headless back end: no window, a virtual clock, an input script, the
// last presented frame and a log of what a person would have seen.
#include "platform/headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/backend_internal.h"
#include "platform/clock.h"
#include "platform/clock_internal.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/text.h"

namespace plat::headless {
namespace {

std::mutex g_mu;  // frame, injections, log, script
std::vector<u16> g_frame;
PixelFormat g_frameFormat = PixelFormat::Rgb565;
// Counts only the presents that stored a frame, not those answered with an injected result.
u64 g_presents = 0;
SurfaceResult g_presentResult = SurfaceResult::Ok;
// How many of the coming presents get g_presentResult instead of being stored; at 0 the result has
// no meaning. The lock pair below works the same way.
int g_presentCount = 0;
SurfaceResult g_lockResult = SurfaceResult::Ok;
int g_lockCount = 0;
int g_displayFailures = 0;
std::vector<std::string> g_log;
bool g_logging = false;
std::string g_logFile;

enum class Ev { Key, Move, Button, Close, Minimise, Restore, Caps, Dialog, Shot, Settle };
struct ScriptEvent {
    u32 at = 0;  // virtual clock time
    Ev kind = Ev::Close;
    // For the other kinds, a holds the caps state, the command id for a dialog or the milliseconds
    // to settle.
    int a = 0, b = 0, c = 0;  // key: vk, 0 up / 1 down / 2 repeat; move: x, y; button: x, y
    bool right = false;
    int buttonAction = 0;  // 0 release, 1 press, 2 double click
    std::string path;
};
std::vector<ScriptEvent> g_script;        // sorted by time
std::vector<std::string> g_waitingShots;  // shots due before the first frame
// Index of the first event not yet taken. It never passes g_script.size(), and reaching it means
// the script is over, so the two are always reset together.
std::size_t g_next = 0;
// The program's own run (not a test driving the back end): once its input
// script is over the virtual clock keeps pace with the real one.
bool g_paceAfterScript = false;

// Under g_mu: paces the clock when the script is over and the run asks for it.
void PaceWhenScriptOver() {
    // An empty script counts as over. This only ever turns pacing on; loading a new script or
    // turning the virtual clock off ends it.
    if (g_paceAfterScript && g_next >= g_script.size()) internal::PaceVirtualClock(true);
}

bool SaveFrame(const std::string& path, bool png);

void Shoot(const std::string& path) {
    // Only a lower-case ".ppm" ending after at least one other character selects PPM; any other
    // name is written as PNG.
    bool ppm = path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    if (!SaveFrame(path, !ppm)) std::fprintf(stderr, "velmora: cannot write %s\n", path.c_str());
}

// Must be called without g_mu: a shot locks it here and again in SaveFrame, and the mutex is not
// recursive.
void Run(const ScriptEvent& e) {
    switch (e.kind) {
        case Ev::Key:
            internal::InputKey(e.a, e.b != 0, e.b == 2, false, 0);
            break;
        case Ev::Move:
            internal::InputMouseMove(e.a, e.b);
            break;
        case Ev::Button:
            internal::InputMouseButton(e.a, e.b, e.right, e.buttonAction != 0, e.buttonAction == 2);
            break;
        case Ev::Close:
            internal::InputClose();
            break;
        case Ev::Minimise:
            internal::InputActive(false);
            break;
        case Ev::Restore:
            internal::InputActive(true);
            break;
        case Ev::Caps:
            internal::InputSetToggle(kVkCapital, e.a != 0);
            break;
        case Ev::Dialog:
            // With no dialog open the event is dropped, not kept for the next dialog.
            if (WindowId d = internal::OpenDialog())
                PostMessage(d, kMsgCommand, static_cast<WParam>(e.a), 0);
            break;
        case Ev::Settle:
            // Sleeps in real time, so other threads can catch up while the virtual clock is not
            // moved by it.
            std::this_thread::sleep_for(std::chrono::milliseconds(e.a));
            break;
        case Ev::Shot: {
            {
                // Before the first frame the shot waits for it.
                std::lock_guard<std::mutex> lk(g_mu);
                // The test and the queueing share one lock with Present, so a shot cannot slip in
                // between the first frame being stored and the waiting list being taken.
                if (g_frame.empty()) {
                    g_waitingShots.push_back(e.path);
                    break;
                }
            }
            Shoot(e.path);
            break;
        }
    }
}

// Takes the events due at `now` out of the script (under g_mu), to run unlocked.
std::vector<ScriptEvent> Due(u32 now) {
    std::vector<ScriptEvent> due;
    // The signed difference keeps the order right when the 32-bit clock wraps: at = 5 with now =
    // 0xFFFFFFFB is 10 ms ahead, so not yet due.
    while (g_next < g_script.size() && static_cast<i32>(g_script[g_next].at - now) <= 0)
        due.push_back(g_script[g_next++]);
    return due;
}

bool ParseInt(const std::string& s, int* out) {
    char* end = nullptr;
    // Base 0 accepts hexadecimal and octal too: "0x1B" is 27 and "010" is 8. Trailing characters
    // or a value out of range reject the whole word.
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end != '\0' || v < -100000 || v > 100000000) return false;
    *out = static_cast<int>(v);
    return true;
}

// A key: a number, or one letter or digit standing for its own code ('A' is 65).
bool ParseKey(const std::string& s, int* out) {
    // A single digit is taken as a character, so "5" is key 53; code 5 itself can be written
    // "0x5". Lower-case letters are refused.
    if (s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= '0' && s[0] <= '9'))) {
        *out = s[0];
        return true;
    }
    return ParseInt(s, out);
}

// Reads "at <ms> <command> ...", with the exact number of words for each command. "at 500 key A
// down" gives at = base + 500, kind Key, a = 65 and b = 1. On false the event may be partly filled
// and must be thrown away.
bool ParseLine(const std::string& line, u32 base, ScriptEvent* e) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    int ms = 0;
    if (w.size() < 3 || w[0] != "at" || !ParseInt(w[1], &ms) || ms < 0) return false;
    e->at = base + static_cast<u32>(ms);
    const std::string& cmd = w[2];
    auto n = w.size();
    if (cmd == "key" && n == 5) {
        e->kind = Ev::Key;
        if (!ParseKey(w[3], &e->a) || e->a <= 0 || e->a > 255) return false;
        if (w[4] == "down")
            e->b = 1;
        else if (w[4] == "repeat")
            e->b = 2;
        else if (w[4] == "up")
            e->b = 0;
        else
            return false;
        return true;
    }
    if (cmd == "move" && n == 5) {
        e->kind = Ev::Move;
        return ParseInt(w[3], &e->a) && ParseInt(w[4], &e->b);
    }
    if ((cmd == "press" || cmd == "release" || cmd == "dblclick") && n == 6) {
        e->kind = Ev::Button;
        e->buttonAction = cmd == "press" ? 1 : cmd == "dblclick" ? 2 : 0;
        if (w[3] != "left" && w[3] != "right") return false;
        e->right = w[3] == "right";
        return ParseInt(w[4], &e->a) && ParseInt(w[5], &e->b);
    }
    if (n == 3 && (cmd == "close" || cmd == "minimise" || cmd == "restore")) {
        e->kind = cmd == "close" ? Ev::Close : cmd == "minimise" ? Ev::Minimise : Ev::Restore;
        return true;
    }
    if (cmd == "caps" && n == 4 && (w[3] == "on" || w[3] == "off")) {
        e->kind = Ev::Caps;
        e->a = w[3] == "on";
        return true;
    }
    if (cmd == "dialog" && n == 4) {
        e->kind = Ev::Dialog;
        return ParseInt(w[3], &e->a);
    }
    if (cmd == "settle" && n == 4) {
        e->kind = Ev::Settle;
        return ParseInt(w[3], &e->a) && e->a >= 0 && e->a <= 60000;
    }
    if (cmd == "shot" && n == 4) {
        e->kind = Ev::Shot;
        // The path is a single word, so it cannot contain spaces.
        e->path = w[3];
        return true;
    }
    return false;
}

// Stands in for a window system: input comes from the script, output goes to g_frame and the log.
// Methods that run events or write shots first take what they need under g_mu, then release it
// before acting.
class HeadlessBackend : public internal::BackendOps {
  public:
    bool CreateWindow(const char*) override { return true; }
    void DestroyWindow() override {}
    bool OpenDisplay(PixelFormat format) override {
        std::lock_guard<std::mutex> lk(g_mu);
        // Each failed opening uses up one of the failures requested by FailDisplayOpen.
        if (g_displayFailures > 0) {
            --g_displayFailures;
            return false;
        }
        g_frameFormat = format;
        return true;
    }
    SurfaceResult Present(const u16* pixels) override {
        std::vector<std::string> shots;
        {
            std::lock_guard<std::mutex> lk(g_mu);
            // An injected result leaves the last frame, the present count and the waiting shots
            // untouched.
            if (g_presentCount > 0) {
                --g_presentCount;
                return g_presentResult;
            }
            // Rows are packed without padding: 1280 bytes of pitch are 640 pixels of 16 bits.
            g_frame.assign(pixels, pixels + kScreenWidth * kScreenHeight);
            ++g_presents;
            shots.swap(g_waitingShots);
        }
        // Done after the lock is released, because SaveFrame takes g_mu itself. The swap emptied
        // the waiting list, so each shot is written once.
        for (const std::string& path : shots) Shoot(path);
        return SurfaceResult::Ok;
    }
    SurfaceResult Lock() override {
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_lockCount > 0) {
            --g_lockCount;
            return g_lockResult;
        }
        return SurfaceResult::Ok;
    }
    void SetCursor(CursorKind kind) override {
        internal::LogLine("cursor " + std::to_string(static_cast<int>(kind)));
    }
    int MessageBox(const std::string& text, const std::string& caption, u32 flags) override {
        char f[16];
        std::snprintf(f, sizeof f, "%#x", flags);
        internal::LogLine("messagebox " + std::string(f) + " " + caption + ": " + text);
        // Answers OK at once, even to a box that also offers Cancel.
        return kIdOk;
    }
    bool ShellOpen(const char* file) override {
        internal::LogLine(std::string("shell ") + file);
        return true;
    }
    void Pump() override {
        std::vector<ScriptEvent> due;
        {
            std::lock_guard<std::mutex> lk(g_mu);
            // Runs what is already due without moving the clock. Pacing is settled right after the
            // last event is taken, before that event runs.
            due = Due(TimeGetTime());
            PaceWhenScriptOver();
        }
        for (const ScriptEvent& e : due) Run(e);
    }
    bool AdvanceIdle() override { return MoveOn(nullptr); }
    bool AdvanceUntil(u32 time) override { return MoveOn(&time); }
    // Only a loop on the thread that drives the clock moves it.
    void IdleTurn() override {
        // One millisecond per turn lets a loop that polls the time without sleeping see it pass.
        if (internal::IsVirtualClockDriver()) AdvanceVirtualClock(1);
    }
    void Shutdown() override {
        // The last frame, the present count and the log are kept, so they can still be read after
        // shutdown. Turning the virtual clock off also ends pacing.
        std::lock_guard<std::mutex> lk(g_mu);
        g_script.clear();
        g_next = 0;
        g_waitingShots.clear();
        g_logging = false;
        g_paceAfterScript = false;
        UseVirtualClock(false);
    }

  private:
    // Moves the virtual clock on to the next scripted event, or to `limit`
    // where that comes first, and runs what is due; false when the script
    // is over.
    bool MoveOn(const u32* limit) {
        std::vector<ScriptEvent> due;
        {
            std::lock_guard<std::mutex> lk(g_mu);
            if (g_next >= g_script.size()) return false;
            const u32 now = TimeGetTime();
            const u32 next = g_script[g_next].at;
            // With now 1000, next event 1500 and limit 1200 the clock goes to 1200 and nothing
            // runs; with limit 1800 it stops at 1500 and runs the event. Both return true, so the
            // caller has to check the time again.
            const u32 to = limit && static_cast<i32>(next - *limit) >= 0 ? *limit : next;
            // Moves forward only: an overdue event runs without turning the clock back.
            if (static_cast<i32>(to - now) > 0) SetVirtualClock(to);
            due = Due(TimeGetTime());
            PaceWhenScriptOver();
        }
        for (const ScriptEvent& e : due) Run(e);
        return true;
    }
};

}  // namespace

// Records a line whether or not logging is on; LogLine makes that test. The file is opened and
// closed for each line, so what was logged is handed over even if the program ends abruptly. Takes
// g_mu, so the caller must not hold it.
void AppendLog(std::string line) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!g_logFile.empty()) {
        if (FILE* f = std::fopen(g_logFile.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    g_log.push_back(std::move(line));
}

// InjectPresent(Lost, 2) makes the next two presents return Lost and the third succeed. A count of
// zero or less cancels what is pending.
void InjectPresent(SurfaceResult result, int count) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_presentResult = result;
    g_presentCount = count > 0 ? count : 0;
}

void FailDisplayOpen(int count) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_displayFailures = count > 0 ? count : 0;
}

void InjectLock(SurfaceResult result, int count) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_lockResult = result;
    g_lockCount = count > 0 ? count : 0;
}

// Gives a copy, empty until the first stored present after a start.
std::vector<u16> LastFrame() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_frame;
}

u64 PresentCount() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_presents;
}

namespace {
bool SaveFrame(const std::string& path, bool png) {
    Rgb8Image img;
    {
        // The pixels are converted under the lock but written after it, so a slow disk does not
        // hold up presents or logging.
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_frame.empty()) return false;
        img = ToRgb8(g_frame.data(), kScreenWidth, kScreenHeight, kScreenWidth, g_frameFormat);
    }
    return png ? WritePng(path, img) : WritePpm(path, img);
}
}  // namespace

bool SaveLastFramePng(const std::string& path) {
    return SaveFrame(path, true);
}

bool SaveLastFramePpm(const std::string& path) {
    return SaveFrame(path, false);
}

void PushKey(int vk, bool down, bool repeat) {
    internal::InputKey(vk, down, repeat, false, 0);
}
void PushSysKey(int vk, bool down, bool altHeld) {
    internal::InputKey(vk, down, false, altHeld, 0);
}
void PushMouseMove(int x, int y) {
    internal::InputMouseMove(x, y);
}
void PushMouseButton(int x, int y, bool right, bool down, bool doubleClick) {
    internal::InputMouseButton(x, y, right, down, doubleClick);
}
void PushClose() {
    internal::InputClose();
}
void PushMinimise() {
    internal::InputActive(false);
}
void PushRestore() {
    internal::InputActive(true);
}
void PushFocusLost() {
    internal::InputFocusLost();
}
void SetCapsLock(bool on) {
    internal::InputSetToggle(kVkCapital, on);
}

bool LoadInputScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "velmora: cannot read the input script %s\n", path.c_str());
        return false;
    }
    std::vector<ScriptEvent> events;
    // Script times count from the moment of loading, so the clock must already be the virtual one.
    u32 base = TimeGetTime();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Including '\r' makes blank lines in files with CRLF endings count as blank.
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        ScriptEvent e;
        if (!ParseLine(line, base, &e)) {
            std::fprintf(stderr, "velmora: %s:%d: cannot read \"%s\"\n", path.c_str(), number,
                         line.c_str());
            // The new script is installed only after every line has parsed, so a bad line leaves
            // the current one running.
            return false;
        }
        events.push_back(e);
    }
    // Stable, so events with the same time keep their order in the file. Comparing distances from
    // base also holds across a wrap: with base 0xFFFFFFF0, an event 32 ms later has at = 0x10 yet
    // sorts after one 8 ms later.
    std::stable_sort(
        events.begin(), events.end(),
        [base](const ScriptEvent& a, const ScriptEvent& b) { return a.at - base < b.at - base; });
    std::lock_guard<std::mutex> lk(g_mu);
    g_script = std::move(events);
    g_next = 0;
    // A new script runs unpaced even if the previous one had ended and started pacing.
    if (!g_script.empty()) internal::PaceVirtualClock(false);
    PaceWhenScriptOver();
    return true;
}

std::size_t ScriptEventsLeft() {
    std::lock_guard<std::mutex> lk(g_mu);
    // Events count as gone once taken, which can be shortly before they have run.
    return g_script.size() - g_next;
}

std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_log;
}

void ClearLog() {
    std::lock_guard<std::mutex> lk(g_mu);
    // Empties the list in memory only; the log file keeps its lines.
    g_log.clear();
}

}  // namespace plat::headless

namespace plat::internal {

void LogLine(const std::string& line) {
    {
        // This lock must end before AppendLog, which takes the same mutex.
        std::lock_guard<std::mutex> lk(headless::g_mu);
        if (!headless::g_logging) return;
    }
    headless::AppendLog(line);
}

// Resets all state, starts the virtual clock and loads the script named in the environment.
// Returns a new back end for the caller to own, or nullptr with the clock turned off again when
// the script cannot be read. The calling thread becomes the one that drives the clock.
BackendOps* StartHeadless(bool paceAfterScript) {
    {
        std::lock_guard<std::mutex> lk(headless::g_mu);
        headless::g_frame.clear();
        headless::g_presents = 0;
        headless::g_presentCount = headless::g_lockCount = headless::g_displayFailures = 0;
        headless::g_script.clear();
        headless::g_next = 0;
        headless::g_waitingShots.clear();
        headless::g_log.clear();
        const char* logFile = std::getenv("VELMORA_HEADLESS_LOG");
        headless::g_logFile = logFile ? logFile : "";
        headless::g_logging = true;
        headless::g_paceAfterScript = paceAfterScript;
    }
    // Has to come before the script is loaded, whose times are based on this clock, and after the
    // lock above is released, since loading takes g_mu.
    UseVirtualClock(true);
    const char* script = std::getenv("VELMORA_INPUT_SCRIPT");
    if (script && *script && !headless::LoadInputScript(script)) {
        UseVirtualClock(false);
        std::lock_guard<std::mutex> lk(headless::g_mu);
        headless::g_logging = false;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lk(headless::g_mu);
        // Covers a run without a script, which is paced from the start if paceAfterScript asks for
        // it.
        headless::PaceWhenScriptOver();
    }
    return new headless::HeadlessBackend();
}

}  // namespace plat::internal
