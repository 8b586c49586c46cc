// The application object, the log file authLink.log and the warning box.
#include "authlink/_HEADER/app.h"

#include <time.h>
#include <unistd.h>

#include <climits>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace authlink {

// Holds the one application object and the log that the rest of the program writes through. Init
// stores the host's hooks and caption and then opens a fresh log; until then g_log is null. Each
// log line is numbered and appended under a lock, and the host is notified through a hook. Message
// boxes go to the host's hook, or to stderr when there is none.
CApp g_app;
CLog* g_log = nullptr;

namespace {

// Zero point for the millisecond stamps in WriteAt.
const auto g_processStart = std::chrono::steady_clock::now();

// Statics are destroyed in reverse order, so this object, defined after g_app, deletes the log
// while g_app still exists.
struct LogOwner {
    ~LogOwner() { g_app.Shutdown(); }
} g_logOwner;

void DefaultMessageBox(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
}

void ShowBox(const char* caption, const char* text) {
    AuthLinkMessageBoxFn fn = g_app.hooks.messageBox ? g_app.hooks.messageBox : DefaultMessageBox;
    fn(caption, text);
}

}  // namespace

// Cuts text that is too long and ends it with a zero: size 4 and "abcdef" give "abc". A null
// source counts as empty.
void CopyText(char* dst, std::size_t size, const char* src) {
    if (size == 0) return;
    std::size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

int CApp::Init(const char* captionText, const char* path, const AuthLinkHostHooks& hostHooks) {
    // Stored before the checks, so the warning about a long caption already uses the host's box.
    hooks = hostHooks;
    if (!captionText) captionText = "";
    // Counts bytes, not characters, so a caption in a multi-byte encoding reaches the limit
    // sooner.
    if (std::strlen(captionText) >= sizeof(caption)) {
        char text[1024];
        std::snprintf(text, sizeof(text), "%s 문자열이 %d자를 넘으면 안됩니다.", captionText,
                      int(sizeof(caption) - 1));
        ShowBox("경고", text);
        return 0;
    }
    CopyText(iniPath, sizeof(iniPath), path);
    // Must precede the new log, whose constructor writes the caption into the file.
    CopyText(caption, sizeof(caption), captionText);
    CLog* old = g_log;
    // The new log is in place before the old one is deleted, so g_log does not point at freed
    // memory. The log file starts empty again.
    g_log = new CLog("authLink");
    delete old;
    SetCursorShown(1);
    return 1;
}

void CApp::Shutdown() {
    delete g_log;
    g_log = nullptr;
}

CLog::CLog(const char* baseName) {
    // The file lies in the current folder; later lines go to the same file.
    char folder[PATH_MAX];
    // The full path is fixed here, so a later change of folder does not move the log.
    if (getcwd(folder, sizeof(folder)))
        std::snprintf(m_fileName, sizeof(m_fileName), "%s/%s.log", folder, baseName);
    else
        std::snprintf(m_fileName, sizeof(m_fileName), "%s.log", baseName);
    FILE* f = std::fopen(m_fileName, "w");
    if (!f) return;
    std::fprintf(f, "%s info.\n\n", g_app.caption);
    char stamp[101];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::size_t n =
        strftime(stamp, sizeof(stamp) - 1,
                 "%A, %B %d, %Y %H:%M:%S\n====================================\n\n", &local);
    std::fwrite(stamp, 1, n, f);
    std::fclose(f);
}

void CLog::Append(const char* line) {
    // Called with the lock held: the line is appended, counted and announced as a whole.
    if (FILE* f = std::fopen(m_fileName, "a")) {
        std::fputs(line, f);
        std::fclose(f);
    }
    ++m_lineCounter;
    // The log's mutex is held during this call, so the hook must not write to the log on the same
    // thread.
    if (g_app.hooks.postMessage)
        g_app.hooks.postMessage(g_app.hostWindow, kAuthLinkNotifyMessage, 0, 0);
}

void CLog::Write(const char* format, ...) {
    char message[1024];
    va_list args;
    // Formatted before the lock is taken; text beyond 1023 bytes is cut.
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(m_mutex);
    char line[1100];
    std::snprintf(line, sizeof(line), "%4d: %s\n", m_lineCounter, message);
    Append(line);
}

void CLog::WriteAt(const char* sourceFile, int sourceLine, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - g_processStart)
                       .count());
    std::lock_guard<std::mutex> lock(m_mutex);
    char line[1200];
    // Gives lines such as "   7:[1532ms] Connection refused. (_socket.cpp,375)".
    std::snprintf(line, sizeof(line), "%4d:[%ldms] %s (%s,%d)\n", m_lineCounter, ms, message,
                  sourceFile, sourceLine);
    Append(line);
}

void ShowMessageBox(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The cursor state is saved and put back at the end, even when no thread could be started.
    int shown = g_app.cursorShown;
    g_app.SetCursorShown(1);
    try {
        // The box runs on its own thread; the caller waits until it has been closed.
        std::thread box([text = std::string(text)] { ShowBox(g_app.caption, text.c_str()); });
        box.join();
    } catch (const std::system_error&) {
        // No thread: no box.
    }
    g_app.SetCursorShown(shown);
}

}  // namespace authlink
