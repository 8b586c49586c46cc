// The start-up trace file check.txt in the install folder.
#pragma once

// Appends one line to check.txt: the digits of number % 65536, the text
// (Wansung) and the bytes 0x0D 0x0A 0x0D.
void AppendCheckLog(const char* text, unsigned number);
