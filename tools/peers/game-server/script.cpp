/*
 * Turns the script's text into ScriptLine values once, before connections are served, and turns
 * those values into message bytes at each send. LoadScript hands lines to ParseScriptLine, which
 * settles when a line acts and leaves what it sends to ParseAction. The character's own index is
 * not known at load time, so its places are only marked and BuildBody fills them in per
 * connection. Bodies leave here unframed; FrameWorld in main.cpp adds the frame.
 */
#include "tools/peers/game-server/script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gameserver {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Milliseconds(const std::string& text, int* out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would refuse
    // a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // At most one day, 86,400,000 ms, which fits an int.
    if (text.empty() || *end != '\0' || errno != 0 || v < 0 || v > 24L * 3600 * 1000) return false;
    *out = int(v);
    return true;
}

bool ParseItem(const std::vector<std::string>& t, BodyItem* item, std::string* error) {
    if (t.empty()) {
        *error = "an empty item";
        return false;
    }
    if (t[0] == "hex") {
        item->kind = BodyItem::Fixed;
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i] == "own16") {
                // Remembers the offset within this item and reserves two zero bytes there. "hex 0A
                // own16" gives the bytes 0A 00 00 and the offset 1.
                item->ownAt.push_back(item->bytes.size());
                item->bytes.insert(item->bytes.end(), 2, 0);
            } else if (!ParseHex({t[i]}, &item->bytes)) {
                *error = "bad hex bytes " + t[i];
                return false;
            }
        }
        if (item->bytes.empty()) {
            *error = "hex without bytes";
            return false;
        }
        return true;
    }
    item->kind = BodyItem::Named;
    item->record = peers::FindRecordKind(t[0]);
    if (!item->record) {
        *error = "no record kind named " + t[0];
        return false;
    }
    for (size_t i = 1; i < t.size(); ++i) {
        size_t eq = t[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "field=value expected: " + t[i];
            return false;
        }
        // The split is at the first '=', so a value may hold further ones: "a=b=c" sets a to
        // "b=c". An empty value passes here and is left to the record's build.
        item->fields[t[i].substr(0, eq)] = t[i].substr(eq + 1);
    }
    // Built once now, so a wrong field shows when the script loads.
    std::string why;
    // An empty result is BuildBody's only sign of failure and carries no reason, so the build is
    // repeated below, with the same index 1, just to get the error text.
    if (BuildBody({*item}, 1).empty()) {
        peers::Fields probe = item->fields;
        for (auto& [k, v] : probe)
            if (v == "own") v = "1";
        item->record->build(probe, &why);
        *error = "record " + t[0] + ": " + (why.empty() ? "no bytes" : why);
        return false;
    }
    return true;
}

bool ParseBody(const std::vector<std::string>& t, size_t from, ScriptAction* action,
               std::string* error) {
    std::vector<std::string> item;
    // Runs one step past the last word so that the end closes the last item as a "+" does. A
    // leading, doubled or trailing "+" therefore yields an empty item, which ParseItem refuses.
    for (size_t i = from; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == "+") {
            BodyItem b;
            if (!ParseItem(item, &b, error)) return false;
            action->body.push_back(b);
            item.clear();
        } else {
            item.push_back(t[i]);
        }
    }
    action->kind = ScriptAction::Message;
    return true;
}

bool ParseAction(const std::vector<std::string>& t, size_t from, ScriptAction* action,
                 std::string* error) {
    if (from >= t.size()) {
        *error = "nothing to send";
        return false;
    }
    // Only a lone "close" closes; with more words behind it, it is read as a message body.
    if (t[from] == "close" && t.size() == from + 1) {
        action->kind = ScriptAction::Close;
        return true;
    }
    if (t[from] == "raw") {
        action->kind = ScriptAction::Raw;
        std::vector<std::string> hex(t.begin() + from + 1, t.end());
        if (hex.empty() || !ParseHex(hex, &action->raw)) {
            *error = "bad raw bytes";
            return false;
        }
        return true;
    }
    return ParseBody(t, from, action, error);
}

}  // namespace

// Appends to *out. On failure the bytes decoded so far stay there, so callers give up the whole
// line.
bool ParseHex(const std::vector<std::string>& tokens, Bytes* out) {
    for (const std::string& tok : tokens) {
        // "XX*N": the byte XX, N times.
        const size_t star = tok.find('*');
        if (star != std::string::npos) {
            int hi = star == 2 ? HexDigit(tok[0]) : -1, lo = star == 2 ? HexDigit(tok[1]) : -1;
            char* end = nullptr;
            long n = std::strtol(tok.c_str() + 3, &end, 10);
            if (hi < 0 || lo < 0 || tok.size() == 3 || *end || n < 1 || n > 65535) return false;
            // "00*4" appends four zero bytes.
            out->insert(out->end(), size_t(n), uint8_t(hi << 4 | lo));
            continue;
        }
        // Digits pair up within one word: "03FE00" is three bytes, while a single "3" is refused.
        if (tok.empty() || tok.size() % 2) return false;
        for (size_t i = 0; i < tok.size(); i += 2) {
            int hi = HexDigit(tok[i]), lo = HexDigit(tok[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(uint8_t(hi << 4 | lo));
        }
    }
    return true;
}

Bytes BuildBody(const std::vector<BodyItem>& body, int ownIndex) {
    Bytes out;
    for (const BodyItem& item : body) {
        switch (item.kind) {
            case BodyItem::Fixed: {
                const size_t at = out.size();
                out.insert(out.end(), item.bytes.begin(), item.bytes.end());
                for (size_t k : item.ownAt) {
                    // Low byte first, counted from where this item starts. With 6 bytes already
                    // out and an offset of 1, index 300 puts 2C at byte 7 and 01 at byte 8.
                    out[at + k] = uint8_t(ownIndex);
                    out[at + k + 1] = uint8_t(ownIndex >> 8);
                }
                break;
            }
            case BodyItem::Named: {
                // Works on a copy: the script is shared by the connections' threads, and "own"
                // must remain for the next index.
                peers::Fields fields = item.fields;
                for (auto& [k, v] : fields)
                    if (v == "own") v = std::to_string(ownIndex);
                std::string error;
                Bytes b = item.record->build(fields, &error);
                // One failing record drops the whole body, not just its own part.
                if (!error.empty() || b.empty()) return {};
                out.insert(out.end(), b.begin(), b.end());
                break;
            }
        }
    }
    return out;
}

bool ParseScriptLine(const std::string& line, ScriptLine* out, std::string* error) {
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string w; in >> w;) t.push_back(w);
    // The shortest line has three words, such as "at 0 close"; the reads of t[1] and t[2] below
    // rely on this.
    if (t.size() < 3) {
        *error = "too short";
        return false;
    }
    if (t[0] == "at" || t[0] == "every") {
        out->when = t[0] == "at" ? ScriptLine::At : ScriptLine::Every;
        // Zero is refused for "every" because WorldLoop takes a period of 0 to mean a line that
        // plays once.
        if (!Milliseconds(t[1], &out->ms) || (out->when == ScriptLine::Every && out->ms == 0)) {
            *error = "bad milliseconds " + t[1];
            return false;
        }
        if (out->when == ScriptLine::Every && (t[2] == "close" || t[2] == "raw")) {
            *error = "every sends messages only";
            return false;
        }
        return ParseAction(t, 2, &out->action, error);
    }
    if (t[0] == "on") {
        out->when = ScriptLine::On;
        size_t colon = 1;
        while (colon < t.size() && t[colon] != ":") ++colon;
        std::vector<std::string> hex(t.begin() + 1, t.begin() + colon);
        // The colon must be a word of its own: "on 03FE00: close" has none and is refused. An
        // empty prefix is refused too, since it would match every request in HandleWorld.
        if (colon == t.size() || hex.empty() || !ParseHex(hex, &out->prefix)) {
            *error = "on HEX... : what to send";
            return false;
        }
        // HandleWorld sends action.body for whatever is not a close and does not look at the raw
        // bytes.
        if (colon + 1 < t.size() && t[colon + 1] == "raw") {
            *error = "on answers with a message or a close";
            return false;
        }
        return ParseAction(t, colon + 1, &out->action, error);
    }
    *error = "a line starts with at, every or on";
    return false;
}

bool LoadScript(const std::string& path, std::vector<ScriptLine>* lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "game-server: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // The file is opened in binary mode, so CRLF line ends may leave a '\r' here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Skipped lines still count in n, so an error names the line as an editor shows it. A '#'
        // after other words starts no comment.
        if (first == std::string::npos || line[first] == '#') continue;
        ScriptLine s;
        std::string error;
        if (!ParseScriptLine(line, &s, &error)) {
            std::fprintf(stderr, "game-server: %s:%d: %s\n", path.c_str(), n, error.c_str());
            return false;
        }
        // File order matters: WorldLoop keeps it for lines due at the same time, and HandleWorld
        // sends matching answers in it.
        lines->push_back(s);
    }
    return true;
}

}  // namespace gameserver
