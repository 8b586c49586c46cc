#include "ui/hangul_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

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
