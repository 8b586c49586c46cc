// Test helpers for the server records: messages built from named records
// (the game server's record table), applied to freshly reset tables.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "net/records.h"
#include "tools/peers/records/server_records.h"

namespace scene {

using peers::Bytes;

// A field value as a script writes it.
struct Value {
    std::string text;
    Value(int v) : text(std::to_string(v)) {}
    Value(long long v) : text(std::to_string(v)) {}
    Value(unsigned v) : text(std::to_string(v)) {}
    Value(const char* s) : text(s) {}
    Value(std::string s) : text(std::move(s)) {}
};
using FieldList = std::initializer_list<std::pair<const char*, Value>>;

// One record of the named kind; a build error fails the test.
Bytes Rec(const std::string& name, FieldList fields = {});
// The same, taking only the fields the kind has.
Bytes RecSome(const std::string& name, FieldList fields);
// Records one after another: one message body.
Bytes Body(std::initializer_list<Bytes> records);
// The first `n` bytes.
Bytes Cut(const Bytes& b, size_t n);
// "hex:..." of bytes, for text fields.
std::string Hex(const std::string& bytes);
// The Johab bytes the typed line makes for a UTF-8 text (Hangul syllables
// as two-byte codes, high byte first, ASCII as it is), and its Wansung
// bytes, both worked out independently of the program's tables.
std::string TypedJohab(std::u8string_view utf8);
std::string Wansung(std::u8string_view utf8);
// Walks the body.
WalkResult Apply(const Bytes& body);

// One valid record of every record kind, named by the record table.
struct Sample {
    std::string name;
    Bytes bytes;
};
std::vector<Sample> SampleOfEveryKind();

// Every test starts from reset tables, an empty player block and interface
// state, a 64 x 64 map, the clock at 100,000 and the own character at index 1.
class RecordTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
};

// A byte copy of all state the records write, to show that a record changed
// nothing.
class StateSnapshot {
  public:
    StateSnapshot();
    bool operator==(const StateSnapshot& other) const { return bytes_ == other.bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

}  // namespace scene
