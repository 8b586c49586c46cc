#include "screens/update_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/install_settings.h"
#include "core/run_end.h"
#include "display/display_setup.h"
#include "patchlink/PatchLink.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "screens/net_clients.h"

std::atomic<i32> g_updateConnected{0};
std::atomic<i32> g_updateCheck{0};
std::atomic<i32> g_downloadDone{0};
std::atomic<u32> g_downloadProgress[6];

namespace {

enum Progress { kFileCount, kTotalBytes, kBytesDone, kFileIndex, kFileSize, kFileDone };

// The dialog that is open and the handles of the download dialog's bars.
std::atomic<plat::WindowId> g_updateDialog{0};
std::atomic<plat::WindowId> g_totalBar{0};
std::atomic<plat::WindowId> g_fileBar{0};
bool g_versionPainted = false;

// Why the check or the download failed, for the line the program ends with.
std::string g_updateFault;
std::mutex g_faultMutex;

void SetUpdateFault(const std::string& why) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_updateFault = why;
}

std::string UpdateFault() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_updateFault;
}

// What the update library says about its last failure, after `doing`.
std::string LinkFault(const std::string& doing) {
    char why[512];
    g_patchLink.GetLastFailure(why, sizeof why);
    return doing + (why[0] ? std::string(": ") + why : std::string());
}

std::thread g_downloadThread;
// Set by the download dialog's Cancel: the thread stops at its next step,
// and a request it waits on is ended by CPatchLink::Close.
std::atomic<bool> g_downloadStop{false};
// The thread reports only to a download dialog that exists.
std::mutex g_dialogMutex;
std::condition_variable g_dialogReady;

constexpr u32 kPauseMs = 3000;

// Waits until the download dialog has recorded its handles; false when the
// download was stopped first.
bool WaitForDownloadDialog() {
    std::unique_lock<std::mutex> lock(g_dialogMutex);
    g_dialogReady.wait(lock, [] { return g_updateDialog.load() != 0 || g_downloadStop.load(); });
    return !g_downloadStop.load();
}

// The thread's pause after a failure, cut short by a stop.
void Pause(u32 ms) {
    for (u32 slept = 0; slept < ms && !g_downloadStop.load(); slept += 100) plat::Sleep(100);
}

int Percent(u32 part, u32 whole) {
    if (whole == 0) return 0;
    return static_cast<int>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

void PostBars() {
    plat::PostMessage(g_totalBar.load(), plat::kMsgProgressSetPos,
                      Percent(g_downloadProgress[kBytesDone], g_downloadProgress[kTotalBytes]), 0);
    plat::PostMessage(g_fileBar.load(), plat::kMsgProgressSetPos,
                      Percent(g_downloadProgress[kFileDone], g_downloadProgress[kFileSize]), 0);
}

std::string PatchPath(const char* name) {
    return InstallFile("\\patch\\" + std::string(name));
}

// The patch folder, made when it is missing; false, with why, when there is
// none to write in.
bool MakePatchFolder(std::string* why) {
    const std::string path = InstallFile("\\patch");
    const std::string folder = plat::ResolvePath(path);
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *why = "the patch folder " + LinuxPath(path) + " is not a folder";
        return false;
    }
    if (mkdir(folder.c_str(), 0755) == 0) return true;
    // errno is read before anything else can change it.
    const std::string error = std::strerror(errno);
    *why = "the patch folder " + LinuxPath(path) + " cannot be made (" + error + ")";
    return false;
}

// Ends the download thread through its flag and the library's Close, and
// waits for it (never from the thread itself).
void StopDownloadThread() {
    {
        std::lock_guard<std::mutex> lock(g_dialogMutex);
        g_downloadStop = true;
    }
    g_dialogReady.notify_all();
    g_patchLink.Close();
    if (g_downloadThread.joinable() && g_downloadThread.get_id() != std::this_thread::get_id())
        g_downloadThread.join();
}

// The download of every listed file; empty when all are done, else why not.
std::string DownloadAll() {
    auto info = std::make_unique<_UPDATE_INFO>();
    if (g_patchLink.GetUpdateInfo(g_clientVersion, info.get()) < 0)
        return LinkFault("the update server's file list failed");
    // The whole list is checked before anything is written: a name that
    // could leave the patch folder, or too many files, refuses the update.
    if (info->fileCount > static_cast<u32>(kPatchMaxFiles))
        return "the update server's file list names " + std::to_string(info->fileCount) +
               " files, more than " + std::to_string(kPatchMaxFiles);
    for (u32 i = 0; i < info->fileCount; ++i)
        if (!IsPlainPatchName(info->entries[i].name))
            return "the update server's file list names a file that is no plain file name";
    std::string why;
    if (!MakePatchFolder(&why)) return why;

    g_downloadProgress[kFileCount] = info->fileCount;
    g_downloadProgress[kTotalBytes] = info->totalBytes;
    for (int k = kBytesDone; k <= kFileDone; ++k) g_downloadProgress[k] = 0;

    // The packet buffer: the largest request + 11 bytes.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPatchMaxChunk + 11]);
    auto* packet = reinterpret_cast<_UPDATE_PACKET_INFO*>(buffer.get());
    const std::string stopped = "the download was stopped";
    for (u32 i = 0; i < info->fileCount; ++i) {
        if (g_downloadStop.load()) return stopped;
        const _UPDATE_FILE_ENTRY& file = info->entries[i];
        _UPDATE_GET_PACKET_INFO request{};
        std::memcpy(request.name, file.name, sizeof request.name);
        request.offset = GetPatchFileSize(request.name);
        if (file.size < request.offset) request.offset = 0;
        u32 remaining = file.size - request.offset;
        g_downloadProgress[kFileIndex] = i;
        g_downloadProgress[kFileSize] = file.size;
        g_downloadProgress[kBytesDone] += request.offset;
        g_downloadProgress[kFileDone] = request.offset;
        PostBars();
        while (remaining > 0) {
            if (g_downloadStop.load()) return stopped;
            request.length = remaining < kPatchMaxChunk ? remaining : kPatchMaxChunk;
            // What a failure's line names the chunk by, made only on a failure.
            auto chunk = [&request] {
                return "the chunk of " + std::string(request.name) + " at " +
                       std::to_string(request.offset) + " (" + std::to_string(request.length) +
                       " bytes)";
            };
            // A chunk must carry 1 to the asked number of bytes; anything
            // else would loop for ever or overrun the buffer.
            if (g_patchLink.GetFile(&request, packet) != 1) {
                why = LinkFault(chunk() + " failed");
                Pause(kPauseMs);
                return why;
            }
            if (packet->length == 0 || packet->length > request.length) {
                Pause(kPauseMs);
                return chunk() + " failed: it carries " + std::to_string(packet->length) +
                       " bytes where 1 to " + std::to_string(request.length) + " were asked";
            }
            if (!WritePatchChunk(request.name, packet->data, packet->length, request.offset)) {
                const std::string error = std::strerror(errno);
                why = "the patch file " + LinuxPath(PatchPath(request.name)) +
                      " cannot be written (" + error + ")";
                Pause(kPauseMs);
                return why;
            }
            request.offset += packet->length;
            remaining -= packet->length;
            g_downloadProgress[kBytesDone] += packet->length;
            g_downloadProgress[kFileDone] = request.offset;
            PostBars();
        }
    }
    return "";
}

}  // namespace

i32 IsPatchArchive(const char* name) {
    const char* dot = std::strchr(name, '.');
    return dot && std::strncmp(dot, ".lzf", 4) == 0 ? 1 : 0;
}

bool IsPlainPatchName(const char* field16) {
    const size_t len = strnlen(field16, 16);
    if (len == 0 || len == 16) return false;
    if (len == 1 && field16[0] == '.') return false;
    for (size_t i = 0; i < len; ++i) {
        const char c = field16[i];
        if (c == '\\' || c == '/' || c == ':') return false;
        if (c == '.' && i + 1 < len && field16[i + 1] == '.') return false;
    }
    return true;
}

i32 WritePatchChunk(const char* name, const void* data, u32 length, u32 offset) {
    const std::string path = PatchPath(name);
    if (!IsPatchArchive(name) && offset == 0) {
        if (plat::FileExists(path)) plat::DeleteFile(path);
        if (plat::FileExists(path)) return 0;
    }
    std::FILE* f = plat::OpenFile(path, offset == 0 ? "wb" : "ab");
    if (!f) return 0;
    const size_t written = std::fwrite(data, 1, length, f);
    const bool closed = std::fclose(f) == 0;
    return written == length && closed ? 1 : 0;
}

u32 GetPatchFileSize(const char* name) {
    if (!IsPatchArchive(name)) return 0;
    std::FILE* f = plat::OpenFile(PatchPath(name), "rb");
    if (!f) return 0;
    long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
    std::fclose(f);
    return size > 0 ? static_cast<u32>(size) : 0;
}

void FormatVersionLabel(u32 version, char* out, int size) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", version);
    const std::string d = digits;
    // A version of fewer than ten digits gives shorter (or empty) parts.
    auto part = [&](size_t at, size_t n) { return at < d.size() ? d.substr(at, n) : ""; };
    const std::string text = "Version : " + part(0, 4) + "년 " + part(4, 2) + "월 " + part(6, 2) +
                             "일 " + part(8, 2) + "시 ";
    std::snprintf(out, size, "%s", text.c_str());
}

plat::LResult VersionCheckDlgProc(plat::WindowId dialog, u32 message, plat::WParam wParam,
                                  plat::LParam) {
    switch (message) {
        case plat::kMsgInitDialog:
            g_updateDialog = dialog;
            g_versionPainted = false;
            break;
        case plat::kMsgPaint:
            // The check starts once the dialog is visible.
            if (!g_versionPainted) {
                g_versionPainted = true;
                plat::PostMessage(dialog, plat::kMsgCommand, kIdCheck, 0);
            }
            break;
        case plat::kMsgCommand:
            if (wParam == static_cast<plat::WParam>(kIdCancel)) {
                plat::DialogSetText(dialog, kIdStatus, "버전 검사실패하였습니다.");
                g_updateCheck = kUpdateCancelled;
                SetUpdateFault("the version check was cancelled");
                plat::Sleep(3000);
                plat::DialogEnd(dialog, 0);
            } else if (wParam == static_cast<plat::WParam>(kIdCheck)) {
                plat::DialogSetText(dialog, kIdStatus, "업데이트 서버에 접속중입니다.");
                char label[64];
                FormatVersionLabel(g_clientVersion, label, sizeof label);
                plat::DialogSetText(dialog, kIdVersionLabel, label);
                plat::Sleep(1000);
                g_updateConnected = g_patchLink.ConnectServer();
                if (g_updateConnected != 1) {
                    SetUpdateFault(LinkFault("no update server"));
                    plat::DialogSetText(dialog, kIdStatus, "업데이트서버에 연결실패했습니다.");
                    g_patchLink.Close();
                    plat::Sleep(3000);
                } else {
                    g_updateCheck = g_patchLink.IsUpdate(g_clientVersion);
                    if (g_updateCheck == 1) {
                        plat::DialogSetText(dialog, kIdStatus, "버전이 틀리므로 패치를 받습니다..");
                        plat::Sleep(1000);  // the connection stays open for the download
                    } else if (g_updateCheck == 0) {
                        plat::DialogSetText(dialog, kIdStatus, "버전 확인이 되었습니다.");
                        g_patchLink.Close();
                        plat::Sleep(1000);
                    } else {
                        SetUpdateFault(LinkFault(g_updateCheck == -1
                                                     ? "the version check failed"
                                                     : "the update server refused the version "
                                                       "check"));
                        plat::DialogSetText(dialog, kIdStatus, "버전 검사실패하였습니다.");
                        g_patchLink.Close();
                        plat::Sleep(3000);
                    }
                }
                plat::DialogEnd(dialog, 0);
            }
            break;
    }
    return 0;
}

plat::LResult DownloadDlgProc(plat::WindowId dialog, u32 message, plat::WParam wParam,
                              plat::LParam) {
    if (message == plat::kMsgInitDialog) {
        g_totalBar = plat::DialogItem(dialog, kIdTotalBar);
        g_fileBar = plat::DialogItem(dialog, kIdFileBar);
        plat::SendMessage(g_totalBar.load(), plat::kMsgProgressSetPos, 0, 0);
        {
            std::lock_guard<std::mutex> lock(g_dialogMutex);
            g_updateDialog = dialog;
        }
        g_dialogReady.notify_all();
    } else if (message == plat::kMsgCommand && wParam == static_cast<plat::WParam>(kIdCancel)) {
        // Cancel, or the thread's report that it has ended.
        StopDownloadThread();
        g_updateDialog = 0;
        g_totalBar = 0;
        g_fileBar = 0;
        plat::DialogEnd(dialog, 0);
    }
    return 0;
}

u32 DownloadThread(void*) {
    if (WaitForDownloadDialog()) {
        const std::string why = DownloadAll();
        g_downloadDone = why.empty() ? 1 : 0;
        // A stop is the Cancel's doing: the dialog's end says so.
        if (!why.empty() && !g_downloadStop.load()) SetUpdateFault(why);
    }
    g_patchLink.Close();
    // The dialog ends the thread: it waits for this thread to return.
    if (plat::WindowId dialog = g_updateDialog.load())
        plat::PostMessage(dialog, plat::kMsgCommand, kIdCancel, 0);
    return 1;
}

namespace {

int RunChecks() {
    if (!CreateNetClients()) {
        SetUpdateFault(CreateNetClientsFault());
        return 2;
    }
    plat::DialogRun(kVersionDialog, g_hwnd, VersionCheckDlgProc);
    g_updateDialog = 0;
    if (g_updateConnected != 1) return 2;
    if (g_updateCheck == 1) {
        try {
            g_downloadThread = std::thread(DownloadThread, nullptr);
        } catch (...) {
            g_patchLink.Close();
            SetUpdateFault("the download thread could not be started");
            return 2;
        }
        plat::DialogRun(kDownloadDialog, g_hwnd, DownloadDlgProc);
        // The dialog's Cancel has stopped the thread; this covers a dialog
        // that ended some other way (the program quitting).
        StopDownloadThread();
        g_updateDialog = 0;
        if (g_downloadDone == 1) return 0;
        // The download starts only after a check that noted nothing, so a
        // fault noted by now is the thread's own; without one the player
        // cancelled.
        if (UpdateFault().empty()) SetUpdateFault("the download was cancelled");
        return 2;
    }
    return g_updateCheck == 0 ? 1 : 2;
}

}  // namespace

int RunUpdateCheck() {
    g_updateConnected = 0;
    g_updateCheck = 0;
    g_downloadDone = 0;
    g_downloadStop = false;
    g_updateDialog = 0;
    for (auto& p : g_downloadProgress) p = 0;
    SetUpdateFault("");

    const int result = RunChecks();
    if (result == 2) {
        const std::string why = UpdateFault();
        NoteFailedEnd("the update check failed: " +
                      (why.empty() ? std::string("no reason was given") : why));
    }
    return result;
}
