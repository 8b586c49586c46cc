// The game server's script: what it sends in the world, and when.
//
//   at MS BODY            one framed message MS ms after the world entry
//   at MS raw HEX...      bytes written as they are, unframed (as for hex, without own16)
//   at MS close           the server closes the connection
//   every MS BODY         a framed message every MS ms after the world entry
//   on HEX... : BODY      answers each world request that begins with these bytes
//   on HEX... : close     closes the connection on such a request
//
// BODY is one or more items joined by " + ", their bytes in order:
//   hex HEX...            bytes in hex ("0A 1B", "0A1B", "00*300" for 300 zero
//                         bytes); the token own16 stands
//                         for the own character's index as two little-endian bytes
//   NAME field=value ...  a record kind by name (tools/peers/records); the
//                         value own stands for the own character's index
// Blank lines and lines starting with '#' are skipped.
#pragma once
#include <string>
#include <vector>

#include "tools/peers/records/server_records.h"

namespace gameserver {

using peers::Bytes;

// A part of a body: bytes (with the own index at ownAt), or a named record.
struct BodyItem {
    enum Kind { Fixed, Named } kind = Fixed;
    Bytes bytes;
    std::vector<size_t> ownAt;
    const peers::RecordKind* record = nullptr;
    peers::Fields fields;
};

struct ScriptAction {
    enum Kind { Message, Raw, Close } kind = Message;
    std::vector<BodyItem> body;  // Message
    Bytes raw;                   // Raw
};

struct ScriptLine {
    enum When { At, Every, On } when = At;
    int ms = 0;    // At, Every
    Bytes prefix;  // On
    ScriptAction action;
};

// Reads a script; false with a message on stderr naming the line.
bool LoadScript(const std::string& path, std::vector<ScriptLine>* lines);
// Parses one script line (no comment); false with the reason in *error.
bool ParseScriptLine(const std::string& line, ScriptLine* out, std::string* error);
// The bytes of a body for the own character index.
Bytes BuildBody(const std::vector<BodyItem>& body, int ownIndex);
// Parses hex tokens ("0A", "0A1B"); false on anything else.
bool ParseHex(const std::vector<std::string>& tokens, Bytes* out);

}  // namespace gameserver
