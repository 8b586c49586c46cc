// The update check: asks the update server in a small dialog whether the
// client's version is current and, when it is not, downloads the listed
// files into the install folder's patch folder behind a second dialog with
// two progress bars.
#pragma once
#include <atomic>

#include "platform/types.h"
#include "platform/window.h"

// Dialog resources and their controls.
constexpr int kVersionDialog = 155;
constexpr int kDownloadDialog = 103;
constexpr int kIdCancel = 1004;
constexpr int kIdTotalBar = 1010;
constexpr int kIdFileBar = 1011;
constexpr int kIdStatus = 1016;
constexpr int kIdCheck = 1017;
constexpr int kIdVersionLabel = 1018;

constexpr i32 kUpdateCancelled = -100;

extern std::atomic<i32> g_updateConnected;  // ConnectServer's result (1 connected)
extern std::atomic<i32> g_updateCheck;      // IsUpdate's result, or kUpdateCancelled
extern std::atomic<i32> g_downloadDone;     // 1 once every listed file is downloaded
// File count, total bytes, bytes done, current file index, current file
// size, bytes done in the current file.
extern std::atomic<u32> g_downloadProgress[6];

// 0 the update files were downloaded, 1 up to date, 2 failure.
int RunUpdateCheck();

plat::LResult VersionCheckDlgProc(plat::WindowId dialog, u32 message, plat::WParam wParam,
                                  plat::LParam lParam);
plat::LResult DownloadDlgProc(plat::WindowId dialog, u32 message, plat::WParam wParam,
                              plat::LParam lParam);
// The download thread's body; ends with 1.
u32 DownloadThread(void* parameter);

// 1 when the four characters from the name's first '.' are ".lzf".
i32 IsPatchArchive(const char* name);
// Writes a chunk of a patch file: 1 written, 0 failed.
i32 WritePatchChunk(const char* name, const void* data, u32 length, u32 offset);
// The size of the archive of that name in the patch folder; 0 when the name
// is no archive or the file is absent.
u32 GetPatchFileSize(const char* name);
// A name the server listed that may become a file in the patch folder: not
// empty, terminated within its 16 bytes, no '\', '/', ':', no "..".
bool IsPlainPatchName(const char* field16);
// "Version : YYYY년 MM월 DD일 HH시 " from the version's decimal digits.
void FormatVersionLabel(u32 version, char* out, int size);
