/*
 * Paints a modal dialog in software into a fresh 640x480 ARGB picture. PaintDialog lays down the
 * frame, then the caption bar, then the controls in list order, so later ones cover earlier ones.
 * Shapes are filled rectangles and one-pixel bevels; texts go from UTF-8 to code points to
 * FreeType glyphs blended over what is already there. The font is looked up once, on first use,
 * and without one the text steps do nothing.
 */
#include "platform/dialog_paint.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace plat {
namespace {

constexpr int kW = 640;
constexpr int kH = 480;
// Colours are 0xAARRGGBB with full alpha, since a pixel of 0 lets the screen show through.
constexpr u32 kFace = 0xFFD4D0C8;
constexpr u32 kLight = 0xFFFFFFFF;
constexpr u32 kShadow = 0xFF808080;
constexpr u32 kDark = 0xFF404040;
constexpr u32 kText = 0xFF000000;
constexpr u32 kBar = 0xFF000080;
constexpr u32 kCaption = 0xFF0A246A;

void Fill(std::vector<u32>& px, DialogRect r, u32 c) {
    // Clips pixel by pixel, so a rectangle may lie partly or wholly off the picture; a zero or
    // negative size paints nothing.
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (x >= 0 && x < kW && y >= 0 && y < kH) px[y * kW + x] = c;
}

void Bevel(std::vector<u32>& px, DialogRect r, bool raised) {
    // Raised is light at the top and left, dark at the bottom and right. The lower edges are
    // painted last and so own the top right and bottom left corners.
    u32 hi = raised ? kLight : kShadow, lo = raised ? kDark : kLight;
    Fill(px, {r.x, r.y, r.w, 1}, hi);
    Fill(px, {r.x, r.y, 1, r.h}, hi);
    Fill(px, {r.x, r.y + r.h - 1, r.w, 1}, lo);
    Fill(px, {r.x + r.w - 1, r.y, 1, r.h}, lo);
}

std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length, 0 for a byte that cannot lead. Such
        // a byte, or a lead byte whose sequence is cut off by the end of the string, becomes one
        // '?'.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload and each later byte adds six bits: EA B0 80 gives
        // 0x0A, then 0x2B0, then 0xAC00.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

struct Font {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::string file;
};

// Characters a font must hold to draw the dialogs' texts: the first and
// last Hangul syllables, those of the product's title, Latin letters, digits.
constexpr FcChar32 kNeeded[] = {0xAC00, 0xD7A3, 0xBCA8, 0xBAA8, 0xB77C, 'V', 'e', '0', '9', ':'};

// The installed font fontconfig prefers for Korean sans-serif text that
// holds every needed character: its file and face index, false when none.
bool FindKoreanFont(std::string* file, int* index) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ko"));
    bool found = false;
    if (pattern && FcConfigSubstitute(config, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Sorted best match first, so the first font that passes the tests below is the preferred
        // one.
        FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcCharSet* chars = nullptr;
            FcChar8* path = nullptr;
            FcBool scalable = FcFalse;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
                FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch ||
                FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
                continue;
            bool all = true;
            for (FcChar32 c : kNeeded) all = all && FcCharSetHasChar(chars, c);
            if (!all) continue;
            int face = 0;
            if (FcPatternGetInteger(font, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
            *file = reinterpret_cast<const char*>(path);
            *index = face;
            found = true;
        }
        // The path belongs to the font set, so it had to be copied to the caller's string before
        // this.
        if (fonts) FcFontSetDestroy(fonts);
    }
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

Font* TheFont() {
    static std::once_flag once;
    static Font font;
    // A failed search is remembered too. Only this setup is guarded: each glyph load overwrites
    // the shared face's one slot, so texts must be drawn by one thread at a time.
    std::call_once(once, [] {
        std::string file;
        int index = 0;
        if (!FindKoreanFont(&file, &index) || FT_Init_FreeType(&font.lib) != 0) return;
        if (FT_New_Face(font.lib, file.c_str(), index, &font.face) != 0) {
            font.face = nullptr;
            return;
        }
        font.file = file;
        FT_Set_Pixel_Sizes(font.face, 0, 12);
    });
    return font.face ? &font : nullptr;
}

int TextWidth(Font* f, const std::u32string& text) {
    int w = 0;
    // Advances are in 1/64 pixel, hence the shift. A character that fails to load adds nothing,
    // just as Text skips it.
    for (char32_t c : text)
        if (FT_Load_Char(f->face, c, FT_LOAD_DEFAULT) == 0) w += f->face->glyph->advance.x >> 6;
    return w;
}

void Text(std::vector<u32>& px, DialogRect r, const std::string& utf8, bool centre, u32 colour) {
    Font* f = TheFont();
    if (!f || utf8.empty()) return;
    std::u32string text = Decode(utf8);
    int width = TextWidth(f, text);
    int penX = centre ? r.x + (r.w - width) / 2 : r.x;
    // In the 18-pixel caption bar the baseline lies (18 + 9) / 2 = 13 pixels below the top.
    int baseline = r.y + (r.h + 9) / 2;
    for (char32_t c : text) {
        if (FT_Load_Char(f->face, c, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = f->face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                int a = g->bitmap.buffer[row * g->bitmap.pitch + col];
                int x = penX + g->bitmap_left + static_cast<int>(col);
                int y = baseline - g->bitmap_top + static_cast<int>(row);
                // Text is clipped to the picture, not to its rectangle: a centred text that is too
                // wide sticks out on both sides.
                if (a == 0 || x < 0 || x >= kW || y < 0 || y >= kH) continue;
                u32 bg = px[y * kW + x];
                // Blends one channel by coverage: a = 128 for black over 0xD4 gives (0 * 128 + 212
                // * 127) / 255 = 105.
                auto mix = [a](u32 fg, u32 back, int shift) {
                    int f8 = (fg >> shift) & 0xFF, b8 = (back >> shift) & 0xFF;
                    return static_cast<u32>((f8 * a + b8 * (255 - a)) / 255) << shift;
                };
                px[y * kW + x] =
                    0xFF000000 | mix(colour, bg, 16) | mix(colour, bg, 8) | mix(colour, bg, 0);
            }
        penX += g->advance.x >> 6;
    }
}

}  // namespace

std::string DialogFontFile() {
    const Font* f = TheFont();
    return f ? f->file : std::string();
}

void PaintDialog(const DialogView& view, std::vector<u32>* argb) {
    // Clearing comes before the open test, so a closed dialog gives a wholly transparent picture.
    argb->assign(static_cast<std::size_t>(kW) * kH, 0);
    if (!view.open) return;
    std::vector<u32>& px = *argb;
    DialogRect f = view.frame;
    Fill(px, f, kFace);
    Bevel(px, f, true);
    Bevel(px, {f.x + 1, f.y + 1, f.w - 2, f.h - 2}, true);
    if (!view.captionUtf8.empty()) {
        DialogRect bar{f.x + 3, f.y + 3, f.w - 6, 18};
        Fill(px, bar, kCaption);
        Text(px, {bar.x + 4, bar.y, bar.w - 8, bar.h}, view.captionUtf8, false, kLight);
    }
    for (const DialogView::Item& it : view.items) {
        DialogRect r = it.rect;
        switch (it.kind) {
            case DialogItemKind::Label:
                Text(px, r, it.textUtf8, true, kText);
                break;
            case DialogItemKind::LabelLeft:
                Text(px, r, it.textUtf8, false, kText);
                break;
            case DialogItemKind::Group:
                // A sunken edge around a raised one makes an etched groove; a group's text is not
                // drawn.
                Bevel(px, r, false);
                Bevel(px, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, true);
                break;
            case DialogItemKind::Progress: {
                Fill(px, r, kLight);
                Bevel(px, r, false);
                int pos = it.position < 0 ? 0 : (it.position > 100 ? 100 : it.position);
                // Leaves a one-pixel gap inside the bevel: at width 204 and position 50 the bar is
                // 200 * 50 / 100 = 100 wide.
                Fill(px, {r.x + 2, r.y + 2, (r.w - 4) * pos / 100, r.h - 4}, kBar);
                break;
            }
            case DialogItemKind::Button:
                Bevel(px, r, true);
                Bevel(px, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, true);
                Text(px, r, it.textUtf8, true, kText);
                break;
        }
    }
}

}  // namespace plat
