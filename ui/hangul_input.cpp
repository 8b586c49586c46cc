/*
 * Turns key codes into text, composing Korean syllables from single letters as they are typed.
 * OnKey sorts the key: letters in Hangul mode go to AddConsonant or AddVowel, other characters
 * through CommitAndAppend. The syllable being built lives in composing as an initial, a vowel and
 * a final, with 0 for a part not typed. Commit writes it as two bytes and moves length past them;
 * Preview writes it at the same place but leaves length alone, so the next key can still change
 * it.
 */
#include "ui/hangul_input.h"

#include <cstring>

#include "platform/window.h"

CHangulInput g_hangulInput;

namespace {

// Letter keys 'A'..'Z': a byte up to 100 is a consonant (its initial code),
// above 100 a vowel (its code + 100).
const u8 g_jamoKeys[26] = {8,   126, 16,  13, 5, 7, 20, 113, 105, 107, 103, 129, 127,
                           120, 104, 110, 9,  2, 4, 11, 111, 19,  14,  18,  119, 17};
// Differs from the plain table only for E, O, P, Q, R, T and W.
const u8 g_jamoKeysShifted[26] = {8,   126, 16,  13, 6, 7, 20, 113, 105, 107, 103, 129, 127,
                                  120, 106, 112, 10, 3, 4, 12, 111, 19,  15,  18,  119, 17};

// (initial code, final code) of the consonants that can close a syllable.
const u8 g_initialFinalPairs[16][2] = {{2, 2},   {3, 3},   {4, 5},   {5, 8},   {7, 9},   {8, 17},
                                       {9, 19},  {11, 21}, {12, 22}, {13, 23}, {14, 24}, {16, 25},
                                       {17, 26}, {18, 27}, {19, 28}, {20, 29}};
// (vowel, following vowel, compound vowel).
const u8 g_compoundVowels[7][3] = {{13, 3, 14},  {13, 4, 15},  {13, 29, 18}, {20, 7, 21},
                                   {20, 10, 22}, {20, 29, 23}, {27, 29, 28}};
// (final, following consonant as an initial code, compound final).
const u8 g_compoundFinals[11][3] = {{2, 11, 4},  {5, 14, 6},  {5, 20, 7},  {9, 2, 10},
                                    {9, 8, 11},  {9, 9, 12},  {9, 11, 13}, {9, 18, 14},
                                    {9, 19, 15}, {9, 20, 16}, {19, 11, 20}};
const char g_shiftedDigits[] = ")!@#$%^&*(";
const char g_oemKeys[2][8] = {";=,-./`", ":+<_>?~"};
const char g_bracketKeys[2][5] = {"[\\]'", "{|}\""};

}  // namespace

// Resets the modes as well as the text and hooks up the platform's key query, whereas Clear leaves
// the modes alone.
void CHangulInput::Reset() {
    length = 0;
    std::memset(text, 0, sizeof text);
    composing = 0x8000;
    shift = 0;
    hangulMode = 0;
    capsLock = 0;
    getKeyState = plat::GetKeyState;
}

void CHangulInput::Clear() {
    std::memset(text, 0, sizeof text);
    length = 0;
    // The half-typed syllable belongs to the field being cleared.
    composing = 0;
}

void CHangulInput::CommitAndAppend(char c) {
    Commit();
    // The open syllable is committed first, so the character lands after it. With no room left the
    // character is dropped, but the syllable stays committed.
    if (Room(1)) text[length++] = c;
}

void CHangulInput::OnKey(u8 vk) {
    if (getKeyState && getKeyState(plat::kVkCapital) == 1) capsLock = 1;

    if (vk >= 'A' && vk <= 'Z') {
        if (hangulMode) {
            u8 b = shift == 1 ? g_jamoKeysShifted[vk - 'A'] : g_jamoKeys[vk - 'A'];
            if (b > 100) {
                AddVowel(static_cast<u8>(b - 100));
            } else {
                AddConsonant(b);
            }
        } else {
            // Caps Lock and Shift cancel each other out. Key codes equal the capital letters, and
            // adding 32 gives the small one: 65 becomes 97.
            bool upper = (capsLock == 1) != (shift == 1);
            CommitAndAppend(static_cast<char>(upper ? vk : vk + 32));
        }
    } else if (vk == plat::kVkSpace && shift != 1) {
        // The two are equal when nothing is open or when the syllable has both parts, and then a
        // space is added. After a lone consonant or vowel, the space key only commits it.
        bool initial = Initial() != 0, vowel = Vowel() != 0;
        if (initial == vowel) {
            CommitAndAppend(' ');
        } else {
            Commit();
        }
    } else if (vk == plat::kVkSpace || vk == plat::kVkHangul) {
        // Reached by the Hangul key or by Shift+Space.
        hangulMode = !hangulMode;
    } else if (vk == plat::kVkShift) {
        shift = 1;
    } else if (vk == plat::kVkCapital) {
        capsLock = !capsLock;
    } else if (vk == plat::kVkBack) {
        Backspace();
    } else if (vk >= '0' && vk <= '9') {
        CommitAndAppend(shift == 1 ? g_shiftedDigits[vk - '0'] : static_cast<char>(vk));
    } else if (vk >= plat::kVkOem1 && vk <= plat::kVkOem3) {
        // The strings follow key code order, and the comparison picks row 0 or 1.
        CommitAndAppend(g_oemKeys[shift == 1][vk - plat::kVkOem1]);
    } else if (vk >= plat::kVkOem4 && vk <= plat::kVkOem7) {
        CommitAndAppend(g_bracketKeys[shift == 1][vk - plat::kVkOem4]);
    } else {
        return;
    }
    // Commit and the edits above change composing, so the visible bytes are rewritten after each
    // handled key.
    Preview();
}

void CHangulInput::AddConsonant(u8 c) {
    // A consonant that starts a new syllable needs room for two more bytes;
    // without it the key is dropped and the syllable stays as it is.
    auto startNew = [&] {
        if (!Room(2)) return;
        Commit();
        SetInitial(c);
    };
    if (Final()) {
        // A closed syllable may still grow: final 5 and consonant 14 make 6. A pair not in the
        // table starts a new syllable.
        u8 k = CombineFinal(c);
        if (k == 0) {
            startNew();
        } else {
            SetFinal(k);
        }
    } else if (Initial() && Vowel()) {
        // Codes 6, 10 and 15 have no final form, so they open the next syllable instead.
        u8 f = InitialToFinal(c);
        if (f == 0) {
            startNew();
        } else {
            SetFinal(f);
        }
    } else if (Initial() || Vowel()) {
        startNew();
    } else {
        if (!Room(2)) return;
        composing = 0;
        SetInitial(c);
    }
}

void CHangulInput::AddVowel(u8 v) {
    if (Final()) {
        // The final (or its second part) moves to the new syllable.
        if (!Room(2)) return;
        // A compound final gives up its second part: 6 becomes 5 in the old syllable, and
        // consonant 14 opens the new one.
        u8 s = SplitFinal();
        if (s != 0) {
            Commit();
            SetInitial(s);
            SetVowel(v);
        } else {
            // Read before it is cleared. Initial 2, vowel 3, final 2 followed by vowel 3 commits
            // 2, 3 without a final and leaves 2, 3 open.
            u8 f = Final();
            SetFinal(0);
            Commit();
            SetInitial(FinalToInitial(f));
            SetVowel(v);
        }
    } else if (!Vowel()) {
        // An open syllable is already certain of its two bytes, so room is checked only when
        // starting one.
        if (!Composing() && !Room(2)) return;
        if (!Composing()) composing = 0;
        SetVowel(v);
    } else {
        // Vowels 13 and 3 merge into 14. If they don't merge, the old syllable is committed and
        // the new vowel stands without an initial.
        u8 k = CombineVowel(v);
        if (k == 0) {
            if (!Room(2)) return;
            Commit();
            SetVowel(v);
        } else {
            SetVowel(k);
        }
    }
}

void CHangulInput::Commit() {
    if (!Composing()) return;
    // Top bit set, then five bits for each part: initial 2, vowel 3, final 2 gives 0x8862.
    u16 code = static_cast<u16>(0x8000 | Initial() << 10 | Vowel() << 5 | Final());
    text[length] = static_cast<char>(code >> 8);
    u8 low = static_cast<u8>(code & 0xFF);
    // A lone initial such as 2 gives 0x8800, whose low byte would end the string early, so a space
    // byte is stored instead.
    text[length + 1] = static_cast<char>(low == 0 ? 0x20 : low);
    length += 2;
    composing = 0;
}

void CHangulInput::Preview() {
    if (!Composing()) return;
    u16 code = static_cast<u16>(0x8000 | Initial() << 10 | Vowel() << 5 | Final());
    text[length] = static_cast<char>(code >> 8);
    text[length + 1] = static_cast<char>(code & 0xFF);
}

void CHangulInput::Backspace() {
    // With nothing open, a whole stored character goes, both bytes of a two-byte one.
    if (!Initial() && !Vowel() && !Final()) {
        if (length == 0) return;
        int width = LastCharWidth();
        for (int k = 0; k < width && length > 0; ++k) text[--length] = 0;
        return;
    }
    if (Final()) {
        // Undoes one keystroke: compound final 6 goes back to 5, while a simple final yields 0 and
        // is removed.
        SetFinal(FinalFirstPart());
    } else if (Vowel()) {
        SetVowel(VowelFirstPart());
        if (!Vowel()) {
            // Both preview bytes go; Preview rewrites what is left.
            text[length] = 0;
            text[length + 1] = 0;
        }
    } else {
        SetInitial(0);
        text[length] = 0;
        text[length + 1] = 0;
    }
}

u8 CHangulInput::InitialToFinal(u8 c) const {
    for (const auto& row : g_initialFinalPairs) {
        if (row[0] == c) return row[1];
    }
    return 0;
}

// Knows simple finals only. AddVowel tries SplitFinal first, so compound ones don't get here.
u8 CHangulInput::FinalToInitial(u8 f) const {
    for (const auto& row : g_initialFinalPairs) {
        if (row[1] == f) return row[0];
    }
    return 0;
}

u8 CHangulInput::CombineFinal(u8 c) const {
    for (const auto& row : g_compoundFinals) {
        if (row[0] == Final() && row[1] == c) return row[2];
    }
    return 0;
}

u8 CHangulInput::CombineVowel(u8 v) const {
    for (const auto& row : g_compoundVowels) {
        if (row[0] == Vowel() && row[1] == v) return row[2];
    }
    return 0;
}

// Changes the open syllable: it keeps the first part and returns the second as an initial code. A
// return of 0 means the final was not compound and is untouched.
u8 CHangulInput::SplitFinal() {
    for (const auto& row : g_compoundFinals) {
        if (row[2] == Final()) {
            SetFinal(row[0]);
            return row[1];
        }
    }
    return 0;
}

u8 CHangulInput::FinalFirstPart() const {
    for (const auto& row : g_compoundFinals) {
        if (row[2] == Final()) return row[0];
    }
    return 0;
}

u8 CHangulInput::VowelFirstPart() const {
    for (const auto& row : g_compoundVowels) {
        if (row[2] == Vowel()) return row[0];
    }
    return 0;
}

int CHangulInput::LastCharWidth() const {
    int width = 0;
    // Must walk from the start, because the second byte of a pair can itself be below 0x80, like
    // the 0x60 in 0x8860, and would pass for a single character. Empty text gives 0.
    for (int i = 0; i < length;) {
        width = static_cast<u8>(text[i]) < 0x80 ? 1 : 2;
        i += width;
    }
    return width;
}
