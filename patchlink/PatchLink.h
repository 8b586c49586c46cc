// PatchLink: the update client library. This is its one public header.
//
// The host owns one CPatchLink object, calls Create once (it reads
// Update.ini, written with its defaults when missing), ConnectServer to open
// the connection to the update server, asks IsUpdate whether its version is
// current and, when it is not, fetches the file list with GetUpdateInfo and
// the files chunk by chunk with GetFile. Close ends the connection; it may be
// called any number of times and from another thread, where it ends a call
// that is waiting for the server. Nothing is thrown across this boundary.
//
// What the library receives is checked before the caller sees it: at most
// 1,000 files, each name a plain base name (terminated within its 16 bytes,
// not empty, no '\', '/', ':' and no ".."), and every chunk between one byte
// and the length asked for.
#pragma once
#include <cstdint>

#define PATCHLINK_API __attribute__((visibility("default")))

struct _PATCHLINK_CREATE_INFO {
    std::intptr_t hostWindow;  // not used by the library
    const char* product;       // the product's short name
    const char* iniName;       // the settings file in the current folder; fewer than 32 characters
    std::int32_t reserved1;    // 0
    std::int32_t reserved2;    // 0
};

constexpr int kPatchMaxFiles = 1000;
constexpr std::uint32_t kPatchMaxChunk = 64000;

#pragma pack(push, 1)
struct _UPDATE_FILE_ENTRY {
    std::uint32_t size;
    char name[16];  // NUL-terminated, at most 15 characters
};
struct _UPDATE_INFO {
    std::uint32_t result;   // the server's answer to the list request
    std::uint32_t version;  // the version the list was asked for
    std::uint32_t totalBytes;
    std::uint32_t fileCount;  // at most kPatchMaxFiles
    _UPDATE_FILE_ENTRY entries[kPatchMaxFiles];
};
struct _UPDATE_GET_PACKET_INFO {
    std::uint32_t offset;
    std::uint32_t length;  // 1 to kPatchMaxChunk
    char name[16];
};
// The chunk reply; the caller's buffer holds the requested length + 11 bytes.
struct _UPDATE_PACKET_INFO {
    std::uint32_t offset;  // where the data lie in the file
    std::uint32_t length;  // 1 to the requested length
    unsigned char data[1];
};
#pragma pack(pop)
static_assert(sizeof(_UPDATE_FILE_ENTRY) == 20);
static_assert(sizeof(_UPDATE_INFO) == 20016);
static_assert(sizeof(_UPDATE_GET_PACKET_INFO) == 24);

namespace patchlink {
struct LinkState;
}

class PATCHLINK_API CPatchLink {
  public:
    CPatchLink();
    ~CPatchLink();
    CPatchLink(const CPatchLink&) = delete;
    CPatchLink& operator=(const CPatchLink&) = delete;

    // 1 ready, 0 failed (no record, no file name, or Update.ini can be
    // neither read completely nor written).
    int Create(_PATCHLINK_CREATE_INFO* info);
    // 1 connected and the handshake answered; 0 otherwise (also when a
    // connection is already open). Waits at most connect_timeout for the
    // connection and reply_timeout for the answer.
    int ConnectServer();
    // The server's answer: 1 an update is needed, 0 the version is current,
    // another value the server's failure; -1 when no answer came.
    int IsUpdate(unsigned long version);
    // 0 or more: info holds the file list; below 0: failure (no answer, the
    // server's failure, or a list that breaks the rules above).
    int GetUpdateInfo(unsigned long version, _UPDATE_INFO* info);
    // 1: packet holds 1 to request->length bytes of the file from
    // request->offset; any other value: failure, nothing is trusted in packet.
    int GetFile(_UPDATE_GET_PACKET_INFO* request, _UPDATE_PACKET_INFO* packet);
    void Close();
    // Why the last call that failed failed, as a phrase ("no connection to
    // 127.0.0.1:15101 (Connection refused)", "no answer within 10 s", "the
    // chunk carries 0 bytes where 1 to 64000 were asked"), copied into out
    // with its terminator; its length, 0 when nothing is known.
    int GetLastFailure(char* out, int size);

  private:
    patchlink::LinkState* m_state;
};
