// The typed line: virtual-key codes in, text out. Hangul is composed by a
// two-set keyboard automaton; the text holds ASCII bytes and two-byte Johab
// codes (high byte first), followed by the syllable being composed.
#pragma once
#include "platform/types.h"
#include "ui/input_state.h"

class CHangulInput {
  public:
    CHangulInput() { Reset(); }
    ~CHangulInput() {}

    void Reset();
    char* GetText() { return text; }
    // Empties the text and drops the half-typed syllable; the mode, Shift
    // and Caps Lock flags stay.
    void Clear();
    void OnKey(u8 vk);
    void Commit();
    void Preview();
    void Backspace();
    void AddConsonant(u8 c);
    void AddVowel(u8 v);

    u8 InitialToFinal(u8 c) const;
    u8 FinalToInitial(u8 f) const;
    u8 CombineFinal(u8 c) const;
    u8 CombineVowel(u8 v) const;
    u8 SplitFinal();
    u8 FinalFirstPart() const;
    u8 VowelFirstPart() const;
    int LastCharWidth() const;

    // The field's size is g_inputMaxLength, the one maximum the window
    // procedure and the screens set: the text never holds more than that
    // less 1 bytes, the syllable being composed included, so that Commit
    // always fits. Values outside 1..510 are taken as the nearest bound.
    static void SetMaxLength(i32 max) { g_inputMaxLength = max; }
    static i32 MaxLength() {
        return g_inputMaxLength < 1 ? 1 : (g_inputMaxLength > 510 ? 510 : g_inputMaxLength);
    }

    char text[512];
    i32 length;
    i32 shift;
    i32 hangulMode;
    u16 composing;
    i32 capsLock;

    // The Caps Lock query; tests put their own in.
    i16 (*getKeyState)(int vk);

  private:
    u8 Initial() const { return composing & 0x1F; }
    u8 Vowel() const { return (composing >> 5) & 0x1F; }
    u8 Final() const { return (composing >> 10) & 0x1F; }
    void SetInitial(u8 c) { composing = static_cast<u16>((composing & ~0x001F) | (c & 0x1F)); }
    void SetVowel(u8 v) { composing = static_cast<u16>((composing & ~0x03E0) | (v & 0x1F) << 5); }
    void SetFinal(u8 f) { composing = static_cast<u16>((composing & ~0x7C00) | (f & 0x1F) << 10); }
    bool Composing() const { return (composing & 0x7FFF) != 0; }
    // Bytes the committed text plus the syllable being composed take.
    i32 Used() const { return length + (Composing() ? 2 : 0); }
    bool Room(i32 bytes) const { return Used() + bytes <= MaxLength() - 1; }
    // Commit, then append one byte when it fits.
    void CommitAndAppend(char c);
};

extern CHangulInput g_hangulInput;
