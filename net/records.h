// The server records of an in-world message body: the table of record kinds
// with their lengths, the bounded reader over one record, and the walk.
//
// A body is a sequence of records, each a kind byte followed by fields
// whose length the kind fixes or the record itself gives. Multi-byte fields
// are little-endian; offsets count from the kind byte.
#pragma once
#include "platform/types.h"

// Reads the fields of one record. Every read is bounded by the record: a
// read past its end gives 0 and marks the reader short.
class RecordReader {
  public:
    RecordReader(const u8* data, u32 length) : data_(data), length_(length) {}

    u8 U8(u32 offset) const;
    i8 I8(u32 offset) const { return static_cast<i8>(U8(offset)); }
    u16 U16(u32 offset) const;
    i16 I16(u32 offset) const { return static_cast<i16>(U16(offset)); }
    u32 U32(u32 offset) const;
    i32 I32(u32 offset) const { return static_cast<i32>(U32(offset)); }
    // Copies `count` bytes from `offset` into dst; the bytes past the record
    // are 0. Returns the number of bytes that lay inside the record.
    u32 Copy(u32 offset, u32 count, void* dst) const;

    u8 Kind() const { return U8(0); }
    const u8* Data() const { return data_; }
    u32 Length() const { return length_; }
    bool Short() const { return short_; }

  private:
    u8 At(u64 offset) const;

    const u8* data_;
    u32 length_;
    mutable bool short_ = false;
};

// How a kind's length is found.
enum class RecordSize : u8 {
    kFixed,         // the table's length
    kTextAt3,       // the table's length + the u8 text length at offset 3
    kShopCount,     // 3 + 3 x the u16 count at offset 1
    kGuildSubCode,  // by the sub-code at offset 1; an unknown sub-code ends the walk
};

using RecordHandler = void (*)(const RecordReader& record);

struct RecordKindInfo {
    u8 kind;
    const char* name;
    RecordSize size;
    u8 length;  // fixed length, or the part before the variable one
    RecordHandler apply;
};

// The kind's entry, or nullptr for a kind that is not listed.
const RecordKindInfo* FindRecordKindInfo(u8 kind);
// Every listed kind, in kind order, and how many there are.
const RecordKindInfo* RecordKindTable(int* count);
// The length of the record at the start of `rest` (the remaining body),
// computed in 32 bits; 0 when its kind or sub-code is not listed.
u32 RecordLengthAt(const RecordReader& rest);

struct WalkResult {
    u32 applied = 0;     // records handed to their handlers
    bool ended = false;  // the walk stopped before the end of the body
    u32 endOffset = 0;   // where it stopped (the body length when not ended)
};

// Applies the records of one body in order. An unlisted kind, or a record
// that does not fit in what remains of the body, ends the walk: nothing
// after it is applied. The first stop of each kind of fault is said on
// stderr; later ones are counted and summed up at most once a minute.
WalkResult WalkServerRecords(const u8* body, u32 length);

// The read position of the walk in the current body.
extern i32 g_parsePos;

// Whether a stopped walk is logged on stderr (on by default).
void SetRecordWalkLogging(bool on);
// Says the summary of the faults counted since the last line, when a minute
// has passed since it (or at once with atEnd, as the program ends).
void ReportRecordWalkFaults(bool atEnd);
// Forgets which faults were said and what was counted (tests).
void ResetRecordWalkFaults();
