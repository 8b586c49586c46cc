#include "core/textconv.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/install_settings.h"
#include "platform/files.h"

u16 g_codeTable[kCodeTableEntries + 1];
u16 g_codeTableInverse[65536];

bool LoadCodeTable() {
    std::memset(g_codeTable, 0, sizeof g_codeTable);
    const std::string path = InstallFile("\\jotowan.dat");
    std::FILE* f = plat::OpenFile(path, "rb");
    if (!f) {
        ReportFileFault(path, "cannot be opened; Hangul text cannot be converted");
        return false;
    }
    size_t got = std::fread(g_codeTable, 1, kCodeTableBytes, f);
    std::fclose(f);
    if (got < static_cast<size_t>(kCodeTableBytes))
        ReportFileFault(path, "holds " + std::to_string(got) + " bytes, fewer than the " +
                                  std::to_string(kCodeTableBytes) + " it should");
    // The file is little-endian; a half entry at a short file's end is dropped.
    size_t whole = got / 2;
    u8* bytes = reinterpret_cast<u8*>(g_codeTable);
    for (size_t x = 0; x < whole; ++x) {
        g_codeTable[x] = static_cast<u16>(bytes[2 * x] | bytes[2 * x + 1] << 8);
    }
    std::memset(g_codeTable + whole, 0, (kCodeTableEntries + 1 - whole) * sizeof(u16));
    return got == static_cast<size_t>(kCodeTableBytes);
}

void BuildCodeTableInverse() {
    std::memset(g_codeTableInverse, 0, sizeof g_codeTableInverse);
    for (int x = 0; x < kCodeTableEntries; ++x) {
        g_codeTableInverse[g_codeTable[x]] = static_cast<u16>(x);
    }
}

namespace {

// The walk shared by both conversions. `pair` maps a lead and trail byte to
// the two output bytes.
template <typename PairFn>
int ConvertText(const char* src, char* dst, PairFn pair) {
    // The length is taken again on every step, so a conversion in place that
    // writes a zero ends the walk there.
    size_t i = 0;
    while (i < std::strlen(src)) {
        u8 b = static_cast<u8>(src[i]);
        if (b >= 0x80) {
            // A lead byte right before the terminator has no pair: leave it.
            if (i + 1 >= std::strlen(src)) {
                ++i;
                continue;
            }
            u8 b2 = static_cast<u8>(src[i + 1]);
            u8 out[2];
            pair(b, b2, out);
            dst[i] = static_cast<char>(out[0]);
            dst[i + 1] = static_cast<char>(out[1]);
            i += 2;
        } else {
            if (b >= 0x20) dst[i] = static_cast<char>(b);
            ++i;
        }
    }
    return static_cast<int>(std::strlen(src));
}

}  // namespace

int WansungToJohab(const char* src, char* dst) {
    return ConvertText(src, dst, [](u8 b, u8 b2, u8* out) {
        u16 k = g_codeTableInverse[b * 256 + b2];
        out[0] = static_cast<u8>(k & 0xFF);
        out[1] = static_cast<u8>(k >> 8);
    });
}

int JohabToWansung(const char* src, char* dst) {
    return ConvertText(src, dst, [](u8 b, u8 b2, u8* out) {
        // b2 * 256 + b is at most 0xFFFF: the spare entry, 0.
        u16 v = g_codeTable[b2 * 256 + b];
        out[0] = static_cast<u8>(v >> 8);
        out[1] = static_cast<u8>(v & 0xFF);
    });
}

int LoadNotice() {
    std::FILE* f = plat::OpenFile(InstallFile("\\notice.txt"), "rb");
    if (!f) return 0;
    g_noticeWidest = 0;
    g_noticeScrollRange = 0;
    g_noticeScrollStep = 0;
    int count = 0;
    while (count < kNoticeLines) {
        char* line = g_noticeLines[count];
        if (!std::fgets(line, 99, f)) break;
        i32 len = static_cast<i32>(std::strlen(line));
        if (len > g_noticeWidest) g_noticeWidest = len;
        if (line[0] == '9') break;  // the closing line is stored, not counted
        ++count;
    }
    if (count > 20) {
        g_noticeScrollRange = count - 20;
        g_noticeScrollStep = 300 / g_noticeScrollRange;
    }
    std::fclose(f);
    return 1;
}

void LoadGuildNames() {
    g_guildNameCount = 0;
    std::FILE* f = plat::OpenFile(InstallFile("\\mun.txt"), "rb");
    if (!f) return;
    while (g_guildNameCount < kGuildNameLines) {
        char* name = g_guildNames[g_guildNameCount];
        if (!std::fgets(name, 19, f)) break;
        size_t len = std::strlen(name);
        bool ended = len > 0 && name[len - 1] == '\n';
        while (len > 0 && (name[len - 1] == '\n' || name[len - 1] == '\r')) name[--len] = '\0';
        // A line too long for its field: drop the rest, so that each line
        // of the file stays one guild number.
        if (!ended) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        ++g_guildNameCount;
        if (name[0] == '9') break;
    }
    std::fclose(f);
}

size_t Cp949CutLength(const char* text, size_t n, size_t limit) {
    size_t at = 0;
    while (at < n) {
        const size_t step = static_cast<u8>(text[at]) >= 0x80 ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return at < n ? at : n;
}
