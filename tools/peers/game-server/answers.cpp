/*
 * Turns a player's world requests into records, working on two threads. The constructor gathers
 * the monsters from the script and starts the walker. From then on Answer replies to chat and
 * attacks on its caller's thread, while a walk or run merely sets a destination that Walk works
 * off cell by cell. mutex_ guards the position, the destination and the two flags. send_ is called
 * from both threads without that lock, so the callback must cope with overlapping calls.
 */
#include "tools/peers/game-server/answers.h"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gameserver {
namespace {

// A record by its name and fields; empty when a field does not fit.
Bytes Record(const char* name, const peers::Fields& fields) {
    const peers::RecordKind* kind = peers::FindRecordKind(name);
    if (!kind) return {};
    std::string error;
    Bytes b = kind->build(fields, &error);
    return error.empty() ? b : Bytes{};
}

// Spells bytes as hex digits, so that text in any encoding fits a field: the bytes 41 0A become
// "hex:410A".
std::string HexText(const uint8_t* p, size_t n) {
    std::string s = "hex:";
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

// The monotonic clock keeps step times even when the system's date is changed.
int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1000000};
    // When a signal interrupts the sleep, nanosleep leaves the remaining time in t, and the next
    // round sleeps just that.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

int U16(const Bytes& r, size_t at) {
    return r[at] | r[at + 1] << 8;
}

// A numeric field of a script line, or fallback.
int FieldOf(const peers::Fields& fields, const char* name, int fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    // Base 0 accepts both "26" and "0x1A" as 26, but reads a leading zero as octal. Text that is
    // no number gives 0, not the fallback.
    return int(std::strtol(it->second.c_str(), nullptr, 0));
}

}  // namespace

Answers::Answers(const Character& own, const std::vector<ScriptLine>& script, Send send)
    : index_(own.index),
      class_(own.charClass),
      weapon_(own.weapon),
      send_(std::move(send)),
      x_(own.x),
      y_(own.y) {
    // The whole script is read up front, so a monster can be attacked whether or not its line has
    // been played. When an index occurs twice, the later entry replaces the earlier one. The map
    // is complete before the walker starts and does not change afterwards, which is why Answer
    // reads it without the lock.
    for (const ScriptLine& line : script)
        for (const BodyItem& item : line.action.body) {
            if (item.kind != BodyItem::Named) continue;
            const std::string& name = item.record->name;
            if (name != "monster_appears" && name != "monster_respawns") continue;
            const int index = FieldOf(item.fields, "index", 0);
            monsters_[index] = {FieldOf(item.fields, "x", 0), FieldOf(item.fields, "y", 0),
                                FieldOf(item.fields, "type", 0)};
        }
    walker_ = std::thread([this] { Walk(); });
}

Answers::~Answers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The walker uses the other members, so it must have ended before they are destroyed. The join
    // may wait for a send in progress or for one short sleep.
    walker_.join();
}

void Answers::Answer(const Bytes& r) {
    const std::string own = std::to_string(index_);
    const std::string cls = std::to_string(class_), weapon = std::to_string(weapon_);
    if (r[0] == 1) {
        const size_t n = r[1];
        // The length byte is checked against the request before r[2] is read, so a line that
        // claims more text than arrived gets no answer.
        if (n == 0 || 2 + n > r.size() || r[2] == '@' || r[2] == '~') return;
        send_(Record("chat", {{"index", own},
                              {"class", cls},
                              {"weapon", weapon},
                              {"text", HexText(r.data() + 2, n)}}));
        return;
    }
    if (r.size() < 10 || r[0] != 2) return;
    if (r[2] == 1 || r[2] == 21) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A request during a walk just replaces the destination; the walker turns towards it
            // once the current step's time is over. Coordinates are 0 to 65535 and so cannot be
            // mistaken for the -1 that means standing.
            destX_ = U16(r, 5);
            destY_ = U16(r, 7);
            running_ = r[2] == 21;
        }
        wake_.notify_all();
        return;
    }
    if (r[2] == 2 && r[7] == 2 && r[8] == 0) {  // a monster entry
        const int index = U16(r, 5);
        auto it = monsters_.find(index);
        if (it == monsters_.end()) return;
        const Monster& m = it->second;
        int x, y;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            x = x_;
            y = y_;
        }
        // The offsets run from the monster to the character: at 10,5 against a monster at 12,5, dx
        // is -1 and dy 0.
        Bytes body = Record("character_attacks", {{"index", own},
                                                  {"dx", std::to_string(Sign(x - m.x))},
                                                  {"dy", std::to_string(Sign(y - m.y))},
                                                  {"x", std::to_string(m.x)},
                                                  {"y", std::to_string(m.y)},
                                                  {"class", cls},
                                                  {"weapon", weapon},
                                                  {"interval", "100"}});
        const Bytes hit = Record("monster_hit", {{"index", std::to_string(index)},
                                                 {"x", std::to_string(m.x)},
                                                 {"y", std::to_string(m.y)},
                                                 {"type", std::to_string(m.type)},
                                                 {"damage", std::to_string(kHitDamage)}});
        // Both records travel in one body, the attack before the hit.
        body.insert(body.end(), hit.begin(), hit.end());
        send_(body);
    }
}

void Answers::Walk() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // Setting -1 on arrival marks the character as standing. The wait may wake without cause,
        // which is harmless because the loop checks everything again.
        if (destX_ < 0 || (destX_ == x_ && destY_ == y_)) {
            destX_ = destY_ = -1;
            wake_.wait(lock);
            continue;
        }
        // Each step moves at most one cell on each axis, so a path is diagonal first and then
        // straight: from 3,3 to 6,4 it goes 4,4, then 5,4, then 6,4, and only that last step
        // carries 0x9A.
        const int nx = x_ + Sign(destX_ - x_), ny = y_ + Sign(destY_ - y_);
        const bool last = nx == destX_ && ny == destY_;
        const bool run = running_;
        const Bytes step = Record(run ? "character_runs" : "character_walks",
                                  {{"index", std::to_string(index_)},
                                   {"x1", std::to_string(x_)},
                                   {"y1", std::to_string(y_)},
                                   {"x2", std::to_string(nx)},
                                   {"y2", std::to_string(ny)},
                                   {"marker", last ? "0x9A" : "0xFE"},
                                   {"class", std::to_string(class_)},
                                   {"weapon", std::to_string(weapon_)}});
        x_ = nx;
        y_ = ny;
        // The lock is released while sending, so a slow connection does not hold up Answer. The
        // position is already the new cell by then, so an attack in the meantime is reckoned from
        // there.
        lock.unlock();
        const bool sent = send_(step);
        lock.lock();
        // The connection has ended, so the thread finishes; the destructor can still join it.
        if (!sent) return;
        // The next step when this one has been walked; a stop ends the wait.
        const int64_t until = NowMs() + (run ? kRunStepMs : kWalkStepMs);
        // Sleeps in short slices without the lock, so that a stop is noticed within milliseconds
        // and new requests can be stored, yet none of them shortens the step.
        while (!stop_ && NowMs() < until) {
            lock.unlock();
            SleepMs(5);
            lock.lock();
        }
    }
}

}  // namespace gameserver
