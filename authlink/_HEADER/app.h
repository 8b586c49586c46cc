// The library's application object, its log file and its warning box.
#pragma once
#include <cstdint>
#include <mutex>

#include "authlink/AuthLink.h"

namespace authlink {

class CApp {
  public:
    // Takes the caption and the INI path and starts the log; 0 when the
    // caption has 64 characters or more (a warning box says so).
    int Init(const char* caption, const char* iniPath, const AuthLinkHostHooks& hooks);
    void Shutdown();
    void SetCursorShown(int flag) { cursorShown = flag; }

    char caption[64] = {};
    char iniPath[64] = {};
    std::intptr_t hostWindow = 0;
    int cursorShown = 0;
    AuthLinkHostHooks hooks = {};
};

class CLog {
  public:
    explicit CLog(const char* baseName);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteAt(const char* sourceFile, int sourceLine, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int LineCount() const { return m_lineCounter; }

  private:
    void Append(const char* line);

    std::mutex m_mutex;
    char m_fileName[4200] = {};
    int m_lineCounter = 0;
};

extern CApp g_app;
extern CLog* g_log;

// Shows a warning box with the application caption on a thread of its own and
// returns when it has been closed.
void ShowMessageBox(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Copies at most size - 1 bytes and terminates.
void CopyText(char* dst, std::size_t size, const char* src);

}  // namespace authlink

// Log lines that go nowhere before the log has been started.
#define AUTHLINK_LOG(...)                                         \
    do {                                                          \
        if (authlink::g_log) authlink::g_log->Write(__VA_ARGS__); \
    } while (0)
#define AUTHLINK_LOG_AT(file, ...)                                                  \
    do {                                                                            \
        if (authlink::g_log) authlink::g_log->WriteAt(file, __LINE__, __VA_ARGS__); \
    } while (0)
