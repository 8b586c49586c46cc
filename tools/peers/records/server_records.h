// The game server's in-world messages as the tests and the game server write
// them: the framing of a message, and every record kind by name with its
// fields by name, so scripts and tests read as scenes rather than hex.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

using Bytes = std::vector<uint8_t>;
// Field name to value as written in a script: numbers in decimal or 0x hex.
using Fields = std::map<std::string, std::string, std::less<>>;

constexpr int kMessageHeaderSize = 10;

// One framed in-world message: DE 01 02 03, the body length as u16
// little-endian, four bytes the client does not examine (zero), the body.
Bytes FrameMessage(const Bytes& body);

// One record kind: its script name, its first byte, and the builder of its
// bytes from fields (a missing field is 0, a missing marker its valid value;
// an unknown field or a value that does not fit is an error, set in *error,
// and gives an empty result). The names, fields and value forms are listed
// at the top of records.cpp.
struct RecordKind {
    std::string name;
    uint8_t kind;
    std::vector<std::string> fields;  // the field names it takes
    std::function<Bytes(const Fields& fields, std::string* error)> build;
};

// Every record kind the builders know.
const std::vector<RecordKind>& RecordKinds();
// The kind of that name, or nullptr.
const RecordKind* FindRecordKind(std::string_view name);

}  // namespace peers
