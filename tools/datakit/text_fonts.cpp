// han12.lff and eng12.lff from free bitmap fonts of the system.
//
// eng12.lff: the 6x12 "fixed" font (misc-fixed, xfonts-base).
// han12.lff: the jamo glyph sets taken apart from the 2,350 syllables of the
// 12-pixel Baekmuk Gulim font (xfonts-baekmuk). Each glyph set and index
// (chosen from a syllable's parts by the program's composition table) is
// found so that each syllable is, as nearly as the three-part sets allow, the
// OR of its three glyphs (see SplitJamo).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/font.h"
#include "tools/datakit/datakit.h"

namespace {

using Cell = std::array<u8, 144>;  // 12 x 12 pixels, row by row

const char* const kEngFonts[] = {"/usr/share/fonts/X11/misc/6x12.pcf.gz"};
const char* const kHanFonts[] = {"/usr/share/fonts/X11/75dpi/gulim12.pcf.gz",
                                 "/usr/share/fonts/X11/100dpi/gulim12.pcf.gz"};

struct Face {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool Open(const char* const* paths, size_t n) {
        if (FT_Init_FreeType(&lib)) return false;
        for (size_t i = 0; i < n; ++i) {
            if (FT_New_Face(lib, paths[i], 0, &face) == 0) break;
            face = nullptr;
        }
        if (!face) {
            std::fprintf(stderr, "datakit: no font among %s...\n", paths[0]);
            return false;
        }
        if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
        if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
        return true;
    }
    ~Face() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
    // Renders `code` into a cell of `width` columns, the baseline at row 10.
    bool Render(unsigned long code, int width, Cell* out) {
        out->fill(0);
        FT_UInt gi = FT_Get_Char_Index(face, code);
        if (gi == 0) return false;
        if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return false;
        const FT_Bitmap& bm = face->glyph->bitmap;
        int top = 10 - face->glyph->bitmap_top;
        int left = face->glyph->bitmap_left;
        for (unsigned r = 0; r < bm.rows; ++r) {
            for (unsigned c = 0; c < bm.width; ++c) {
                const u8* row = bm.buffer + static_cast<long>(r) * bm.pitch;
                if (!((row[c >> 3] >> (7 - (c & 7))) & 1)) continue;
                int y = top + static_cast<int>(r), x = left + static_cast<int>(c);
                if (y >= 0 && y < 12 && x >= 0 && x < width) (*out)[y * 12 + x] = 1;
            }
        }
        return true;
    }
};

void PackCell(const Cell& cell, int width, u8* out) {
    int perRow = width == 12 ? 2 : 1;
    std::memset(out, 0, 12 * perRow);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < width; ++x) {
            if (cell[y * 12 + x]) out[y * perRow + x / 8] |= 0x80 >> (x % 8);
        }
    }
}

bool WriteEngFont(const std::string& out) {
    Face f;
    if (!f.Open(kEngFonts, std::size(kEngFonts))) return false;
    std::vector<u8> bytes(kEngFontBytes, 0);
    for (int b = 0x20; b < 0x7F; ++b) {
        Cell cell;
        if (f.Render(static_cast<unsigned long>(b), 6, &cell)) PackCell(cell, 6, &bytes[b * 12]);
    }
    return datakit::WriteFile(out, "eng12.lff", bytes);
}

// --- taking syllables apart ---------------------------------------------

// The glyph classes: 8 x 20 initial, 4 x 22 vowel, 4 x 28 final glyphs, in
// the order of han12.lff.
constexpr int kInitialBase = 0;
constexpr int kVowelBase = 8 * 20;
constexpr int kFinalBase = kVowelBase + 4 * 22;
constexpr int kClasses = kFinalBase + 4 * 28;

struct Syllable {
    Cell pixels;
    int parts[3];  // class of the initial, vowel and final (-1 none)
};

// The classes a syllable's parts take, through the composition table.
void ClassesOf(int l, int v, int t, int out[3]) {
    const u8* m = g_johabLayout;
    int I = l + 1, V = v + 1, F = t;
    int fs = m[136 + V];
    int vs = F == 0 ? m[96 + I] : m[116 + I];
    int is = F == 0 ? m[158 + V] : m[180 + V];
    out[0] = kInitialBase + is * 20 + I;
    out[1] = kVowelBase + vs * 22 + V;
    out[2] = F == 0 ? -1 : kFinalBase + fs * 28 + F;
}

std::vector<Syllable> LoadSyllables(Face& f) {
    std::vector<Syllable> all;
    iconv_t cd = iconv_open("UTF-32LE", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) return all;
    for (unsigned lead = 0xB0; lead <= 0xC8; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            u8 res[8];
            char* src = in;
            char* dst = reinterpret_cast<char*>(res);
            size_t srcLeft = 2, dstLeft = sizeof res;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) continue;
            unsigned u = res[0] | res[1] << 8 | res[2] << 16;
            if (u < 0xAC00 || u > 0xD7A3) continue;
            unsigned s = u - 0xAC00;
            Syllable syl;
            // The font is indexed by the KS X 1001 row and column (GL form).
            if (!f.Render((lead - 0x80) << 8 | (trail - 0x80), 12, &syl.pixels)) continue;
            ClassesOf(static_cast<int>(s / 588), static_cast<int>(s % 588 / 28),
                      static_cast<int>(s % 28), syl.parts);
            all.push_back(syl);
        }
    }
    iconv_close(cd);
    return all;
}

// Where each part may lie in the 12 x 12 cell: a part takes no pixel outside
// its home, so a stroke that always comes with another part (a vowel's bar
// with every final of a set) stays with the part it belongs to.
bool Home(int cls, int p) {
    int row = p / 12, col = p % 12;
    if (cls < kVowelBase) {
        int set = (cls - kInitialBase) / 20;
        static const int lastRow[8] = {11, 8, 5, 7, 5, 6, 3, 4};
        static const int lastCol[8] = {6, 11, 11, 7, 7, 6, 11, 7};
        return row <= lastRow[set] && col <= lastCol[set];
    }
    if (cls < kFinalBase) {
        int set = (cls - kVowelBase) / 22, v = (cls - kVowelBase) % 22;
        bool withFinal = set >= 2;
        bool vertical = (v >= 1 && v <= 8) || v == 21;
        bool horizontal = v == 9 || v == 13 || v == 14 || v == 18 || v == 19;
        // The first column a vowel's right-hand strokes may take: the ae
        // family's inner stroke, eo's and yeo's ticks, the single stroke.
        bool twoStrokes = v == 2 || v == 4 || v == 6 || v == 8;
        bool leftTick = v == 5 || v == 7;
        int first = twoStrokes ? 6 : (leftTick || !vertical ? 7 : 8);
        bool side = col >= first && (!withFinal || row <= 7);
        // With a final the horizontal vowels are learnt where their bar lies
        // highest, in row 4: the stems of o and yo rise into row 3, those of
        // u and yu reach row 5. The compounds keep rows 2-6.
        bool downward = v == 14 || v == 18 || v == 19;
        bool below = !withFinal   ? row >= 4
                     : horizontal ? (row >= (downward ? 4 : 3) && row <= 5)
                                  : (row >= 2 && row <= 6);
        if (vertical) return side;
        if (horizontal) return below;
        return side || below;
    }
    return row >= 6;
}

// Whether pixel p of a syllable with a horizontal vowel tells anything about
// its final: not above the bar's next row, nor the stems of u and yu that
// reach a row further down.
bool CountsForFinal(const Syllable& s, int p, int careFrom) {
    int row = p / 12, col = p % 12;
    if (row < careFrom) return false;
    int v = (s.parts[1] - kVowelBase) % 22;
    if (row == careFrom && (v == 14 || v == 18) && col > 0 && col < 11) {
        bool isolated = !s.pixels[p - 1] && !s.pixels[p + 1];
        if (isolated && s.pixels[p - 12]) return false;
    }
    return true;
}

// Takes the syllables apart into one glyph per class, so that each
// syllable is, as nearly as the font allows, the OR of its parts' glyphs.
// Each pixel is solved on its own: starting from what most of a class's
// syllables hold, every class's bit is set to whichever value reconstructs
// more of its syllables, until nothing changes. Ties go to leaving the pixel off.
std::vector<Cell> SplitJamo(const std::vector<Syllable>& all, std::vector<int>* counts) {
    std::vector<std::vector<int>> members(kClasses);
    for (size_t n = 0; n < all.size(); ++n) {
        for (int k = 0; k < 3; ++k) {
            if (all[n].parts[k] >= 0) members[all[n].parts[k]].push_back(static_cast<int>(n));
        }
    }
    // Before a vertical vowel (sets 0 and 5) the font draws initials wide
    // beside a single stroke and narrow beside the two strokes of the ae
    // family. One glyph serves both here: the narrow one keeps the two
    // strokes apart from the initial, so it is learnt from those syllables.
    for (int set : {0, 5}) {
        for (int i = 1; i < 20; ++i) {
            std::vector<int>& list = members[kInitialBase + set * 20 + i];
            std::vector<int> narrow;
            for (int n : list) {
                int v = (all[n].parts[1] - kVowelBase) % 22;
                if (v == 2 || v == 4 || v == 6 || v == 8) narrow.push_back(n);
            }
            if (!narrow.empty()) list = narrow;
        }
    }
    // Over a horizontal vowel and a final the font moves the initial and the
    // vowel up or down with the final's height; here each has one place. The
    // one over the tallest finals leaves room for every final (and for the
    // stem of o, which tells dol from deul), so the initials of set 6 and the
    // horizontal vowels of sets 2 and 3 are learnt from the syllables whose
    // bar lies highest.
    auto barRow = [&](int n) {
        for (int row = 3; row < 12; ++row) {
            int on = 0;
            for (int col = 0; col < 12; ++col) on += all[n].pixels[row * 12 + col];
            if (on >= 9) return row;
        }
        return 12;
    };
    auto keepHighest = [&](std::vector<int>& list) {
        int highest = 12;
        for (int n : list) highest = std::min(highest, barRow(n));
        std::vector<int> tall;
        for (int n : list) {
            if (barRow(n) == highest) tall.push_back(n);
        }
        if (!tall.empty()) list = tall;
    };
    for (int i = 1; i < 20; ++i) keepHighest(members[kInitialBase + 6 * 20 + i]);
    for (int set : {2, 3}) {
        for (int v : {9, 13, 14, 18, 19}) keepHighest(members[kVowelBase + set * 22 + v]);
    }
    // The finals under a horizontal vowel are learnt from below the bar and
    // the stem under it: what lies above is the vowel's, wherever the font
    // put it.
    std::vector<int> careFrom(all.size(), 0);
    for (size_t n = 0; n < all.size(); ++n) careFrom[n] = barRow(static_cast<int>(n)) + 2;
    auto underBar = [&](int cls) { return cls >= kFinalBase + 3 * 28; };
    for (int c = 0; c < kClasses; ++c) (*counts)[c] = static_cast<int>(members[c].size());
    std::vector<Cell> glyphs(kClasses);
    for (Cell& g : glyphs) g.fill(0);
    constexpr double kError = 1.0, kInside = 0.01;
    for (int p = 0; p < 144; ++p) {
        for (int c = 0; c < kClasses; ++c) {
            int on = 0;
            for (int n : members[c]) on += all[n].pixels[p];
            glyphs[c][p] =
                Home(c, p) && !underBar(c) && 2 * on > static_cast<int>(members[c].size());
        }
        for (int sweep = 0; sweep < 50; ++sweep) {
            bool changed = false;
            for (int c = 0; c < kClasses; ++c) {
                if (members[c].empty()) continue;
                if (!Home(c, p)) continue;
                double costOn = kInside, costOff = 0;
                for (int n : members[c]) {
                    const Syllable& s = all[n];
                    if (underBar(c) && !CountsForFinal(s, p, careFrom[n])) continue;
                    bool other = false;
                    for (int k = 0; k < 3; ++k) {
                        if (s.parts[k] >= 0 && s.parts[k] != c) other |= glyphs[s.parts[k]][p];
                    }
                    if (other) continue;
                    if (s.pixels[p]) {
                        costOff += kError;
                    } else {
                        costOn += kError;
                    }
                }
                u8 want = costOn < costOff ? 1 : 0;
                if (want != glyphs[c][p]) {
                    glyphs[c][p] = want;
                    changed = true;
                }
            }
            if (!changed) break;
        }
    }
    // Over o (and a final) the stem rises into row 3, where a tall initial
    // such as bieup or hieut ends: the initial leaves the stem's pixel free,
    // so that bol and beul stay apart.
    for (int i = 1; i < 20; ++i) glyphs[kInitialBase + 6 * 20 + i][3 * 12 + 6] = 0;
    return glyphs;
}

// Classes that no syllable of the font uses borrow the nearest set's glyph
// of the same jamo.
std::vector<Cell> Fill(const std::vector<Cell>& glyphs, const std::vector<int>& counts) {
    static const int initialNear[8][7] = {
        {5, 1, 3, 2, 4, 6, 7}, {2, 6, 3, 0, 4, 5, 7}, {1, 6, 4, 3, 0, 7, 5}, {4, 7, 1, 2, 0, 6, 5},
        {3, 7, 2, 1, 0, 6, 5}, {0, 7, 6, 3, 1, 4, 2}, {7, 1, 2, 5, 3, 4, 0}, {6, 3, 4, 5, 1, 2, 0}};
    static const int fourNear[4][3] = {{1, 2, 3}, {0, 2, 3}, {1, 0, 3}, {1, 0, 2}};
    std::vector<Cell> filled = glyphs;
    for (int set = 0; set < 8; ++set) {
        for (int i = 1; i < 20; ++i) {
            int c = kInitialBase + set * 20 + i;
            for (int k = 0; k < 7 && counts[c] == 0; ++k) {
                int o = kInitialBase + initialNear[set][k] * 20 + i;
                if (counts[o] > 0) {
                    filled[c] = glyphs[o];
                    break;
                }
            }
        }
    }
    for (int set = 0; set < 4; ++set) {
        for (int v = 1; v < 22; ++v) {
            int c = kVowelBase + set * 22 + v;
            for (int k = 0; k < 3 && counts[c] == 0; ++k) {
                int o = kVowelBase + fourNear[set][k] * 22 + v;
                if (counts[o] > 0) {
                    filled[c] = glyphs[o];
                    break;
                }
            }
        }
        for (int t = 1; t < 28; ++t) {
            int c = kFinalBase + set * 28 + t;
            for (int k = 0; k < 3 && counts[c] == 0; ++k) {
                int o = kFinalBase + fourNear[set][k] * 28 + t;
                if (counts[o] > 0) {
                    filled[c] = glyphs[o];
                    break;
                }
            }
        }
    }
    return filled;
}

bool WriteHanFont(const std::string& out) {
    Face f;
    if (!f.Open(kHanFonts, std::size(kHanFonts))) return false;
    std::vector<Syllable> all = LoadSyllables(f);
    if (all.size() < 2000) {
        std::fprintf(stderr, "datakit: the Hangul font gave %zu syllables\n", all.size());
        return false;
    }
    std::vector<int> counts(kClasses, 0);
    std::vector<Cell> glyphs = Fill(SplitJamo(all, &counts), counts);
    std::vector<u8> bytes(kHanFontBytes, 0);
    for (int c = 0; c < kClasses; ++c) {
        bool unused = (c < kVowelBase && (c - kInitialBase) % 20 == 0) ||
                      (c >= kVowelBase && c < kFinalBase && (c - kVowelBase) % 22 == 0) ||
                      (c >= kFinalBase && (c - kFinalBase) % 28 == 0);
        if (!unused) PackCell(glyphs[c], 12, &bytes[c * 24]);
    }
    return datakit::WriteFile(out, "han12.lff", bytes);
}

}  // namespace

DATAKIT_WRITER(23, "eng12.lff", WriteEngFont);
DATAKIT_WRITER(24, "han12.lff", WriteHanFont);
