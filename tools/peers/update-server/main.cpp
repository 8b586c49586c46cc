// An update server on loopback for the tests and ./run. It holds a current
// version and a folder of files: a client of another version is told to
// update, gets the folder's files as its list (sorted by name) and fetches
// them by offset and length.
//
//   velmora-update-server [--port N] [--version V] [--files DIR] [switches]
//
// It prints "port N" on stdout once it listens (N is the chosen port when
// --port is 0) and serves connections until it is killed. A connection that
// sends nothing, or stops in the middle of a frame, for --idle-timeout MS
// (default 30,000) is closed; so is one whose first request is not the
// handshake, or that sends a malformed frame.
//
// Switches that make it misbehave for the tests:
//   --no-reply TYPE        never answer requests of TYPE (handshake, version, list, chunk)
//   --result TYPE N        answer requests of TYPE (version, list, chunk) with the result N
//   --count-1001           the list claims 1,001 files
//   --bad-name TEXT        the list ends with a file of 10 bytes whose 16-byte name field
//                          holds TEXT as it is (16 bytes leave no terminator)
//   --long-chunk           each chunk carries one byte more than asked
//   --zero-chunk           each chunk carries no data
//   --max-chunk N          each chunk carries at most N bytes
//   --close-after-chunks N closes the connection at chunk request N + 1
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "patchlink/protocol.h"
#include "tools/peers/common/peer_net.h"

namespace {

using patchlink::Put32;
using patchlink::Rd32;

struct Options {
    int port = 15101;
    std::uint32_t version = 2001121400;
    std::string files;
    int idleMs = peers::kIdleTimeoutMs;
    std::vector<std::uint32_t> noReply;
    std::vector<std::pair<std::uint32_t, std::int32_t>> results;
    bool count1001 = false;
    bool badName = false;
    std::string badNameText;
    bool longChunk = false, zeroChunk = false;
    std::uint32_t maxChunk = 0;
    int closeAfterChunks = -1;
};
Options g_opt;

struct FileEntry {
    std::string name;
    std::uint32_t size;
};

// The folder's regular files whose names fit the 16-byte field.
std::vector<FileEntry> ListFiles() {
    std::vector<FileEntry> out;
    if (g_opt.files.empty()) return out;
    DIR* d = opendir(g_opt.files.c_str());
    if (!d) {
        std::fprintf(stderr, "update-server: cannot read %s\n", g_opt.files.c_str());
        return out;
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (stat((g_opt.files + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char field[patchlink::kNameSize] = {};
        std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
        if (name.size() >= sizeof field || !patchlink::PlainName(field)) {
            std::fprintf(stderr, "update-server: %s is not served (name)\n", name.c_str());
            continue;
        }
        out.push_back({name, std::uint32_t(st.st_size)});
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return out;
}

bool Has(const std::vector<std::uint32_t>& v, std::uint32_t type) {
    return std::find(v.begin(), v.end(), type) != v.end();
}

bool ResultFor(std::uint32_t type, std::int32_t* result) {
    for (const auto& r : g_opt.results)
        if (r.first == type) {
            *result = r.second;
            return true;
        }
    return false;
}

std::vector<std::uint8_t> ListBody() {
    std::vector<std::uint8_t> out;
    std::int32_t forced;
    if (ResultFor(patchlink::kTypeFileList, &forced)) {
        Put32(&out, std::uint32_t(forced));
        if (forced < 0) return out;
    } else {
        Put32(&out, 0);
    }
    std::vector<FileEntry> files = ListFiles();
    std::uint32_t total = 0;
    for (const FileEntry& f : files) total += f.size;
    std::uint32_t count = std::uint32_t(files.size()) + (g_opt.badName ? 1 : 0);
    if (g_opt.count1001) count = 1001;
    Put32(&out, total);
    Put32(&out, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        char field[patchlink::kNameSize] = {};
        std::uint32_t size = 10;
        if (i < files.size()) {
            std::memcpy(field, files[i].name.data(), files[i].name.size());
            size = files[i].size;
        } else if (g_opt.badName && i == files.size()) {
            std::memcpy(field, g_opt.badNameText.data(),
                        std::min(g_opt.badNameText.size(), sizeof field));
        } else {
            std::snprintf(field, sizeof field, "f%u.dat", i);
        }
        Put32(&out, size);
        out.insert(out.end(), field, field + sizeof field);
    }
    return out;
}

std::vector<std::uint8_t> ChunkBody(const std::uint8_t* body, std::size_t n) {
    std::vector<std::uint8_t> out;
    std::int32_t forced;
    if (ResultFor(patchlink::kTypeChunk, &forced)) {
        Put32(&out, std::uint32_t(forced));
        Put32(&out, 0);
        return out;
    }
    auto fail = [&] {
        out.clear();
        Put32(&out, std::uint32_t(-1));
        Put32(&out, 0);
        return out;
    };
    if (n != 8 + patchlink::kNameSize) return fail();
    const std::uint32_t offset = Rd32(body), asked = Rd32(body + 4);
    char field[patchlink::kNameSize];
    std::memcpy(field, body + 8, sizeof field);
    if (!patchlink::PlainName(field) || asked == 0 || asked > kPatchMaxChunk) return fail();
    std::string name(field);
    std::vector<FileEntry> files = ListFiles();
    auto it = std::find_if(files.begin(), files.end(),
                           [&](const FileEntry& f) { return f.name == name; });
    if (it == files.end() || offset >= it->size) return fail();
    std::uint32_t length = std::min(asked, it->size - offset);
    if (g_opt.maxChunk) length = std::min(length, g_opt.maxChunk);
    std::vector<std::uint8_t> data(length);
    FILE* f = std::fopen((g_opt.files + "/" + name).c_str(), "rb");
    if (!f) return fail();
    bool ok = std::fseek(f, long(offset), SEEK_SET) == 0 &&
              std::fread(data.data(), 1, length, f) == length;
    std::fclose(f);
    if (!ok) return fail();
    if (g_opt.longChunk) data.push_back(0x5A);
    if (g_opt.zeroChunk) data.clear();
    Put32(&out, 1);
    Put32(&out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void Connection(int fd) {
    bool greeted = false;
    int chunks = 0;
    std::vector<std::uint8_t> frame;
    for (;;) {
        std::uint8_t header[patchlink::kHeaderSize];
        if (!peers::RecvAll(fd, header, sizeof header, g_opt.idleMs)) break;
        const std::size_t payload = patchlink::Rd16(header);
        const bool sum = patchlink::Rd16(header + 2) & patchlink::kFlagChecksum;
        // Requests are small; anything larger is not one of ours.
        if (payload > 64) {
            std::fprintf(stderr, "update-server: oversized request\n");
            break;
        }
        frame.assign(header, header + sizeof header);
        frame.resize(sizeof header + payload + (sum ? 4 : 0));
        if (!peers::RecvAll(fd, frame.data() + sizeof header, frame.size() - sizeof header,
                            g_opt.idleMs))
            break;
        patchlink::Frame f;
        if (!patchlink::ParseFrame(frame.data(), frame.size(), &f) ||
            f.kind != patchlink::kKindRequest) {
            std::fprintf(stderr, "update-server: malformed request\n");
            break;
        }
        if (!greeted && f.type != patchlink::kTypeHandshake) {
            std::fprintf(stderr, "update-server: request before the handshake refused\n");
            break;
        }
        std::vector<std::uint8_t> answer;
        switch (f.type) {
            case patchlink::kTypeHandshake:
                if (f.bodySize < 4 || Rd32(f.body) != patchlink::kHandshakeWord) {
                    std::fprintf(stderr, "update-server: unknown handshake word\n");
                    close(fd);
                    return;
                }
                greeted = true;
                Put32(&answer, patchlink::kHandshakeWord);
                break;
            case patchlink::kTypeVersion: {
                std::int32_t result = 0;
                if (!ResultFor(f.type, &result))
                    result = f.bodySize >= 4 && Rd32(f.body) == g_opt.version ? 0 : 1;
                Put32(&answer, std::uint32_t(result));
                break;
            }
            case patchlink::kTypeFileList:
                answer = ListBody();
                break;
            case patchlink::kTypeChunk:
                if (g_opt.closeAfterChunks >= 0 && chunks >= g_opt.closeAfterChunks) {
                    close(fd);
                    return;
                }
                ++chunks;
                answer = ChunkBody(f.body, f.bodySize);
                break;
            default:
                Put32(&answer, std::uint32_t(-1));
                break;
        }
        if (Has(g_opt.noReply, f.type)) continue;
        std::vector<std::uint8_t> out;
        if (!patchlink::BuildFrame(patchlink::kKindResponse, true, f.type, f.sequence,
                                   answer.data(), answer.size(), &out) ||
            !peers::SendAll(fd, out.data(), out.size()))
            break;
    }
    close(fd);
}

bool TypeByName(const char* name, std::uint32_t* type) {
    static const std::pair<const char*, std::uint32_t> kNames[] = {
        {"handshake", patchlink::kTypeHandshake},
        {"version", patchlink::kTypeVersion},
        {"list", patchlink::kTypeFileList},
        {"chunk", patchlink::kTypeChunk},
    };
    for (const auto& n : kNames)
        if (std::strcmp(name, n.first) == 0) {
            *type = n.second;
            return true;
        }
    std::fprintf(stderr, "update-server: unknown request type %s\n", name);
    return false;
}

bool Number(const char* text, long long lo, long long hi, long long* out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || v < lo || v > hi) {
        std::fprintf(stderr, "update-server: bad number '%s'\n", text);
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "update-server: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        long long v = 0;
        std::uint32_t type = 0;
        if (a == "--port") {
            if (!peers::ParsePort(next(), &g_opt.port)) return 2;
        } else if (a == "--version") {
            if (!Number(next(), 0, 0xFFFFFFFFLL, &v)) return 2;
            g_opt.version = std::uint32_t(v);
        } else if (a == "--files") {
            g_opt.files = next();
        } else if (a == "--idle-timeout") {
            if (!Number(next(), 1, 3600000, &v)) return 2;
            g_opt.idleMs = int(v);
        } else if (a == "--no-reply") {
            if (!TypeByName(next(), &type)) return 2;
            g_opt.noReply.push_back(type);
        } else if (a == "--result") {
            if (!TypeByName(next(), &type) || !Number(next(), INT32_MIN, INT32_MAX, &v)) return 2;
            g_opt.results.push_back({type, std::int32_t(v)});
        } else if (a == "--count-1001") {
            g_opt.count1001 = true;
        } else if (a == "--bad-name") {
            g_opt.badName = true;
            g_opt.badNameText = next();
        } else if (a == "--long-chunk") {
            g_opt.longChunk = true;
        } else if (a == "--zero-chunk") {
            g_opt.zeroChunk = true;
        } else if (a == "--max-chunk") {
            if (!Number(next(), 1, kPatchMaxChunk, &v)) return 2;
            g_opt.maxChunk = std::uint32_t(v);
        } else if (a == "--close-after-chunks") {
            if (!Number(next(), 0, 1000000, &v)) return 2;
            g_opt.closeAfterChunks = int(v);
        } else {
            std::fprintf(stderr, "update-server: unknown switch %s\n", a.c_str());
            return 2;
        }
    }
    int port = 0;
    int ls = peers::ListenLoopback(g_opt.port, &port);
    if (ls < 0) return 1;
    std::printf("port %d\n", port);
    std::fflush(stdout);
    peers::AcceptLoop(ls, Connection);
    return 0;
}
