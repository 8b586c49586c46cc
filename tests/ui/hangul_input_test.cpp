#include "ui/hangul_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/window.h"

namespace {

i16 CapsOff(int) {
    return 0;
}
i16 CapsToggled(int vk) {
    return vk == plat::kVkCapital ? 1 : 0;
}

// Key scripts: 'A'..'Z' and '0'..'9' are their keys, ' ' Space, '<'
// Backspace, '^' Shift down, '~' Shift up (the window procedure clears the
// flag itself), '#' the Hangul key, '!' Caps Lock, ';' VK_OEM_1, '\''
// VK_OEM_7, '[' VK_OEM_4, '>' the right arrow.
void Type(CHangulInput& in, const std::string& keys) {
    for (char k : keys) {
        switch (k) {
            case ' ':
                in.OnKey(plat::kVkSpace);
                break;
            case '<':
                in.OnKey(plat::kVkBack);
                break;
            case '^':
                in.OnKey(plat::kVkShift);
                break;
            case '~':
                in.shift = 0;
                break;
            case '#':
                in.OnKey(plat::kVkHangul);
                break;
            case '!':
                in.OnKey(plat::kVkCapital);
                break;
            case ';':
                in.OnKey(plat::kVkOem1);
                break;
            case '\'':
                in.OnKey(plat::kVkOem7);
                break;
            case '[':
                in.OnKey(plat::kVkOem4);
                break;
            case '>':
                in.OnKey(plat::kVkRight);
                break;
            default:
                in.OnKey(static_cast<u8>(k));
                break;
        }
    }
}

std::unique_ptr<CHangulInput> Fresh(bool hangul) {
    auto in = std::make_unique<CHangulInput>();
    in->getKeyState = CapsOff;
    in->hangulMode = hangul ? 1 : 0;
    return in;
}

// The first 12 bytes of the text, so that stale bytes after the terminator
// show too.
std::string Head(const CHangulInput& in) {
    return std::string(in.text, 12);
}
std::string Bytes(std::string s) {
    s.resize(12, '\0');
    return s;
}

TEST(HangulInput, KeySequences) {
    struct Case {
        bool hangul;
        const char* keys;
        std::string bytes;  // text, preview included
        i32 length;
        const char* what;
    } cases[] = {
        {true, "RK ", "\x88\x60\x20", 3, "ga and a blank"},
        {true, "R ", "\x88\x20", 2, "a lone initial: stored with 0x20, no blank"},
        {true, "K ", "\x80\x60", 2, "a lone vowel, no blank"},
        {true, " ", " ", 1, "a blank with nothing composed"},
        {true, "EKFRK", "\x94\x69\x88\x60", 2, "the compound final splits: dal, ga composing"},
        {true, "DKRT", "\xB4\x64", 0, "ak with the compound final gs"},
        {true, "DKRTK", "\xB4\x62\xAC\x60", 2, "then a vowel: ak committed, sa composing"},
        {true, "HK", "\x81\xC0", 0, "o + a in one syllable"},
        {true, "HK<", "\x81\xA0", 0, "Backspace leaves o"},
        {true, "HK<<", "", 0, "and then nothing, no stale byte"},
        {true, "KK", "\x80\x60\x80\x60", 2, "two vowels that do not combine"},
        {true, "RK^E", "\x88\x60\x98\x00", 2, "Shift+E: ssang-digeut has no final form"},
        {true, "RK^T", "\x88\x76", 0, "Shift+T: ssang-siot closes the syllable"},
        {true, "RK^TJ", "\x88\x60\xB0\xE0", 2, "and moves to the next one with a vowel"},
        {true, "EKFRR", "\x94\x6A\x88\x00", 2, "lg + g: dalg committed, g composing"},
        {true, "EKFR<", "\x94\x69", 0, "Backspace chain: dal"},
        {true, "EKFR<<", "\x94\x60", 0, "da"},
        {true, "EKFR<<<", "\x94\x00", 0, "d"},
        {true, "EKFR<<<<", "", 0, "empty"},
        {true, "EKFR<<<<<", "", 0, "Backspace on an empty line"},
        {true, "RK <", "\x88\x60", 2, "Backspace removes a blank"},
        {true, "RK <<", "", 0, "then the syllable's two bytes"},
        {true, "RK>", "\x88\x60", 0, "an arrow types nothing"},
        {true, "RK1",
         "\x88\x60"
         "1",
         3, "a digit commits first"},
        {true, "R^ ~A",
         "\x88\x20"
         "a",
         3, "Shift+Space to English without a commit"},
        {false, "HI", "hi", 2, "English lower case"},
        {false, "^HI", "HI", 2, "Shift gives upper case"},
        {false, "!HI", "HI", 2, "Caps Lock gives upper case"},
        {false, "!^HI", "hi", 2, "both give lower case"},
        {false, "^1'~1'", "!\"1'", 4, "Shift+1 and Shift+OEM_7"},
        {false, ";[", ";[", 2, "OEM keys"},
        {false, "#RK", "\x88\x60", 0, "the Hangul key switches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " [" + c.keys + "]");
        auto in = Fresh(c.hangul);
        Type(*in, c.keys);
        EXPECT_EQ(Head(*in), Bytes(c.bytes));
        EXPECT_EQ(in->length, c.length);
    }
}

// The keyboard's tables written out from the two-set layout and the Johab
// jamo codes, independent of the code's own tables.
namespace keyboard {

// Initial codes of the consonants and vowel codes of the vowels.
enum Initial {
    G = 2,
    GG = 3,
    N = 4,
    D = 5,
    DD = 6,
    R = 7,
    M = 8,
    B = 9,
    BB = 10,
    S = 11,
    SS = 12,
    NG = 13,
    J = 14,
    JJ = 15,
    CH = 16,
    K = 17,
    T = 18,
    P = 19,
    H = 20
};
enum Vowel {
    A = 3,
    AE = 4,
    YA = 5,
    YAE = 6,
    EO = 7,
    E = 10,
    YEO = 11,
    YE = 12,
    O = 13,
    WA = 14,
    WAE = 15,
    OE = 18,
    YO = 19,
    U = 20,
    WO = 21,
    WE = 22,
    WI = 23,
    YU = 26,
    EU = 27,
    UI = 28,
    I = 29
};

// Every letter key without and with Shift: a consonant (its initial code)
// or a vowel (its code, marked true).
struct Letter {
    char key;
    int plain;
    bool plainVowel;
    int shifted;
    bool shiftedVowel;
} const kLetters[] = {
    {'A', M, false, M, false},   {'B', YU, true, YU, true},  {'C', CH, false, CH, false},
    {'D', NG, false, NG, false}, {'E', D, false, DD, false}, {'F', R, false, R, false},
    {'G', H, false, H, false},   {'H', O, true, O, true},    {'I', YA, true, YA, true},
    {'J', EO, true, EO, true},   {'K', A, true, A, true},    {'L', I, true, I, true},
    {'M', EU, true, EU, true},   {'N', U, true, U, true},    {'O', AE, true, YAE, true},
    {'P', E, true, YE, true},    {'Q', B, false, BB, false}, {'R', G, false, GG, false},
    {'S', N, false, N, false},   {'T', S, false, SS, false}, {'U', YEO, true, YEO, true},
    {'V', P, false, P, false},   {'W', J, false, JJ, false}, {'X', T, false, T, false},
    {'Y', YO, true, YO, true},   {'Z', K, false, K, false},
};

// Final codes.
enum Final {
    FG = 2,
    FGG = 3,
    FGS = 4,
    FN = 5,
    FNJ = 6,
    FNH = 7,
    FD = 8,
    FR = 9,
    FRG = 10,
    FRM = 11,
    FRB = 12,
    FRS = 13,
    FRT = 14,
    FRP = 15,
    FRH = 16,
    FM = 17,
    FB = 19,
    FBS = 20,
    FS = 21,
    FSS = 22,
    FNG = 23,
    FJ = 24,
    FCH = 25,
    FK = 26,
    FT = 27,
    FP = 28,
    FH = 29
};

// Each consonant that can close a syllable, by its keys, and its final.
struct Closing {
    const char* keys;
    int final;
} const kClosings[] = {
    {"R", FG},   {"^R", FGG}, {"S", FN}, {"E", FD},  {"F", FR}, {"A", FM}, {"Q", FB}, {"T", FS},
    {"^T", FSS}, {"D", FNG},  {"W", FJ}, {"C", FCH}, {"Z", FK}, {"X", FT}, {"V", FP}, {"G", FH},
};
// The three that cannot: they start a new syllable.
struct Opening {
    const char* keys;
    int initial;
} const kOpenings[] = {{"^E", DD}, {"^Q", BB}, {"^W", JJ}};

// Compound vowels: the keys of both parts, the first part and the compound.
struct CompoundVowel {
    const char* keys;
    int first, compound;
} const kCompoundVowels[] = {
    {"HK", O, WA}, {"HO", O, WAE}, {"HL", O, OE},  {"NJ", U, WO},
    {"NP", U, WE}, {"NL", U, WI},  {"ML", EU, UI},
};
// Compound finals: the keys of both parts, the first part as a final, the
// second as an initial and the compound.
struct CompoundFinal {
    const char* keys;
    int first, second, compound;
} const kCompoundFinals[] = {
    {"RT", FG, S, FGS}, {"SW", FN, J, FNJ}, {"SG", FN, H, FNH}, {"FR", FR, G, FRG},
    {"FA", FR, M, FRM}, {"FQ", FR, B, FRB}, {"FT", FR, S, FRS}, {"FX", FR, T, FRT},
    {"FV", FR, P, FRP}, {"FG", FR, H, FRH}, {"QT", FB, S, FBS},
};

u16 Code(int initial, int vowel, int final) {
    return static_cast<u16>(0x8000 | initial << 10 | vowel << 5 | final);
}

}  // namespace keyboard

// One table over the whole keyboard: every letter key alone, with and
// without Shift; every consonant after a syllable of initial and vowel
// (closing it, or starting the next for the three without a final form);
// every compound vowel, composed and taken back by Backspace; every
// compound final, composed, taken back, and split by a following vowel.
TEST(HangulInput, TheWholeKeyboard) {
    using namespace keyboard;
    struct Row {
        std::string keys;
        u16 committed;  // 0: nothing committed
        u16 composing;  // 0: nothing composed
        std::string what;
    };
    std::vector<Row> rows;
    auto part = [](int code, bool vowel) { return vowel ? Code(0, code, 0) : Code(code, 0, 0); };
    for (const Letter& l : kLetters) {
        rows.push_back({std::string(1, l.key), 0, part(l.plain, l.plainVowel), "letter"});
        rows.push_back(
            {"^" + std::string(1, l.key), 0, part(l.shifted, l.shiftedVowel), "shifted letter"});
    }
    for (const Closing& c : kClosings)  // ga + the consonant
        rows.push_back({std::string("RK") + c.keys, 0, Code(G, A, c.final), "final"});
    for (const Opening& o : kOpenings)
        rows.push_back(
            {std::string("RK") + o.keys, Code(G, A, 0), Code(o.initial, 0, 0), "no final form"});
    for (const CompoundVowel& v : kCompoundVowels) {  // after the silent initial
        rows.push_back({std::string("D") + v.keys, 0, Code(NG, v.compound, 0), "compound vowel"});
        rows.push_back({std::string("D") + v.keys + "<", 0, Code(NG, v.first, 0),
                        "compound vowel, Backspace"});
    }
    for (const CompoundFinal& f : kCompoundFinals) {  // ga + both parts
        rows.push_back({std::string("RK") + f.keys, 0, Code(G, A, f.compound), "compound final"});
        rows.push_back({std::string("RK") + f.keys + "<", 0, Code(G, A, f.first),
                        "compound final, Backspace"});
        rows.push_back({std::string("RK") + f.keys + "K", Code(G, A, f.first), Code(f.second, A, 0),
                        "compound final split by a vowel"});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what + " [" + r.keys + "]");
        auto in = Fresh(true);
        Type(*in, r.keys);
        std::string want;
        if (r.committed) {
            want += static_cast<char>(r.committed >> 8);
            want += static_cast<char>((r.committed & 0xFF) ? r.committed & 0xFF : 0x20);
        }
        want += static_cast<char>(r.composing >> 8);
        want += static_cast<char>(r.composing & 0xFF);  // the preview keeps a zero low byte
        EXPECT_EQ(Head(*in), Bytes(want));
        EXPECT_EQ(in->length, r.committed ? 2 : 0);
        // Committing the composed syllable stores it whole.
        in->Commit();
        want.back() = static_cast<char>((r.composing & 0xFF) ? r.composing & 0xFF : 0x20);
        EXPECT_EQ(Head(*in), Bytes(want));
        EXPECT_EQ(in->length, r.committed ? 4 : 2);
    }
    EXPECT_EQ(rows.size(), 26u * 2 + 16 + 3 + 7 * 2 + 11 * 3);
}

TEST(HangulInput, CommitStoresTheComposedSyllable) {
    auto in = Fresh(true);
    Type(*in, "GKS");  // han
    in->Commit();
    EXPECT_EQ(Head(*in), Bytes("\xD0\x65"));
    EXPECT_EQ(in->length, 2);
    in->Commit();  // nothing composed: nothing
    EXPECT_EQ(in->length, 2);
}

TEST(HangulInput, ClearDropsTheHalfTypedSyllableAndKeepsTheMode) {
    auto in = Fresh(true);
    Type(*in, "RK");
    in->Clear();
    EXPECT_EQ(Head(*in), Bytes(""));
    Type(*in, "S");  // a new field: n alone, not gan
    EXPECT_EQ(Head(*in), Bytes("\x90\x00"));
    EXPECT_EQ(in->hangulMode, 1);
    in->Commit();
    EXPECT_EQ(Head(*in), Bytes("\x90\x20"));
}

TEST(HangulInput, CapsLockStateFromTheSystem) {
    auto in = Fresh(false);
    in->getKeyState = CapsToggled;
    Type(*in, "A");
    EXPECT_EQ(in->capsLock, 1);
    EXPECT_EQ(Head(*in), Bytes("A"));
}

// The window procedure lets a key through while length < max - 1 (or it is
// Backspace); whatever is typed, the committed text then stays within
// max - 1 bytes and holds whole characters.
TEST(HangulInput, LengthStaysWithinTheMaximum) {
    const u8 keys[] = {'R',
                       'K',
                       'F',
                       'T',
                       'H',
                       'E',
                       'A',
                       'M',
                       'L',
                       'Q',
                       plat::kVkSpace,
                       '1',
                       plat::kVkBack,
                       plat::kVkHangul,
                       plat::kVkOem1,
                       plat::kVkShift};
    std::mt19937 rng(7);
    for (int max : {13, 3, 4, 20, 255}) {
        for (int run = 0; run < 500; ++run) {
            auto in = Fresh(true);
            in->SetMaxLength(max);
            for (int k = 0; k < 60; ++k) {
                u8 vk = keys[rng() % std::size(keys)];
                if (vk == plat::kVkShift && rng() % 2) {
                    in->shift = 0;
                    continue;
                }
                if (in->length < max - 1 || vk == plat::kVkBack) in->OnKey(vk);
            }
            in->Commit();
            ASSERT_LE(in->length, max - 1) << "max " << max << " run " << run;
            int i = 0;
            while (i < in->length) i += static_cast<u8>(in->text[i]) < 0x80 ? 1 : 2;
            ASSERT_EQ(i, in->length) << "a Johab code split";
            for (int j = in->length; j < 512; ++j) ASSERT_EQ(in->text[j], 0) << j;
        }
    }
}

TEST(HangulInput, LastCharWidth) {
    auto in = Fresh(true);
    EXPECT_EQ(in->LastCharWidth(), 0);
    Type(*in, "RK ");
    EXPECT_EQ(in->LastCharWidth(), 1);
    Type(*in, "<");
    EXPECT_EQ(in->LastCharWidth(), 2);
}

}  // namespace
