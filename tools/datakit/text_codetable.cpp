// jotowan.dat: the Johab to Wansung code table, built from the system's
// iconv tables (JOHAB to CP949).
//
// Hangul codes with fill parts (a syllable without a final, a lone jamo) are
// stored the way the typed line makes them: absent parts 0, a zero second
// byte as 0x20. The inverse table is built from this one with the later code
// winning, so each Wansung character must have one Johab form: this one
// makes names converted from Wansung equal to the same names typed.
#include <iconv.h>

#include <string>
#include <vector>

#include "tools/datakit/datakit.h"

namespace {

// The Johab code of the typed line for a standard Hangul code, or the code
// itself when it has no fill part.
unsigned TypedForm(unsigned code) {
    unsigned i = (code >> 10) & 0x1F, v = (code >> 5) & 0x1F, f = code & 0x1F;
    if (i == 1) i = 0;
    if (v == 2) v = 0;
    if (f == 1) f = 0;
    unsigned typed = 0x8000 | i << 10 | v << 5 | f;
    if ((typed & 0xFF) == 0) typed |= 0x20;
    return typed;
}

bool WriteCodeTable(const std::string& out) {
    iconv_t cd = iconv_open("CP949", "JOHAB");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<unsigned> table(65535, 0);
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            unsigned x = lead | trail << 8;
            if (x >= 65535) continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char res[8];
            char* src = in;
            char* dst = res;
            size_t srcLeft = 2, dstLeft = sizeof res;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) continue;
            if (dst - res != 2 || static_cast<unsigned char>(res[0]) < 0x81) continue;
            unsigned wansung =
                static_cast<unsigned char>(res[0]) << 8 | static_cast<unsigned char>(res[1]);
            unsigned code = lead << 8 | trail;
            if (lead >= 0x84 && lead <= 0xD3) code = TypedForm(code);
            unsigned at = (code >> 8) | (code & 0xFF) << 8;
            if (at < 65535) table[at] = wansung;
        }
    }
    iconv_close(cd);
    datakit::Bytes b;
    for (unsigned v : table) b.u16v(v);
    return datakit::WriteFile(out, "jotowan.dat", b.data);
}

}  // namespace

DATAKIT_WRITER(20, "jotowan.dat", WriteCodeTable);
