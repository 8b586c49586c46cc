// Wansung (code page 949) and Johab text: the code table that links the two,
// the two conversions, and the two plain-text files read at start-up: the
// notice and the guild names.
#pragma once
#include <cstddef>

#include "core/player.h"
#include "platform/types.h"

// jotowan.dat holds 65,535 entries. The table keeps one spare entry at the
// end, always 0, so that the pair FF FF (which arrives from the network)
// reads "no character" instead of past the table.
constexpr int kCodeTableEntries = 65535;
constexpr int kCodeTableBytes = kCodeTableEntries * 2;

// Johab to Wansung. Entry x is the Wansung pair (first byte in the high 8
// bits) of the Johab sequence whose first byte is x & 0xFF and whose second
// byte is x >> 8.
extern u16 g_codeTable[kCodeTableEntries + 1];
// Wansung to Johab, indexed by first byte * 256 + second byte; the entry is
// the x of g_codeTable that maps to it (the Johab first byte in the low 8
// bits), 0 when none does.
extern u16 g_codeTableInverse[65536];

// Reads jotowan.dat from the install folder. A missing or short file leaves
// the entries it does not hold at 0. True when the whole table was read.
bool LoadCodeTable();
// For x = 0..65,534 in order: inverse[table[x]] = x (a later x wins).
void BuildCodeTableInverse();

// Both keep every character at its position: dst needs the length of src,
// and no terminator is written. Bytes below 0x20 are skipped (dst keeps what
// it held there); a lead byte with nothing after it is skipped too. Return
// the length of src. src and dst may be the same buffer.
int WansungToJohab(const char* src, char* dst);
int JohabToWansung(const char* src, char* dst);

// The length of the longest start of `text` (n bytes) of at most `limit`
// bytes that does not split a two-byte character (a byte from 0x80 up and
// the byte after it). A lead byte counts with the byte after it even where
// the text ends between the two: the whole text is kept when that byte
// would still fit.
size_t Cp949CutLength(const char* text, size_t n, size_t limit);

// The notice lines, the notice window's counters and the guild names live in
// the player block (core/player.h), which is cleared as one.
constexpr int kNoticeLines = kNoticeLineCount;
constexpr int kNoticeLineSize = 100;
constexpr int kGuildNameLines = kGuildNameCount;
constexpr int kGuildNameSize = 20;

// Reads notice.txt: lines up to the one that starts with '9' (not counted),
// at most 300, ending early at the end of the file. 1 when the file was
// read, 0 when it does not exist.
int LoadNotice();
// Reads mun.txt: line i names guild i, up to and including the line that
// starts with '9', at most 660, ending early at the end of the file. Names
// are stored without their line end and always terminated.
void LoadGuildNames();
