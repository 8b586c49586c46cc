// The game server's answers to the player's requests in the world (switch
// --answers), so that a person can walk, chat and fight in the sample world
// and the tests can check what comes back:
//   - a walk (2/1) or run (2/21) to a cell: the own character walks (record
//     2) or runs (record 22) there one step at a time, a step every 800 ms
//     walking or 400 ms running, the last step marked 0x9A; a new request
//     changes the destination;
//   - a chat line (not a whisper, not a guild line): the same text back as
//     the own character's chat record 111;
//   - an attack (2/2) on a monster the script placed (monster_appears or
//     monster_respawns): the own character's attack record 3 and the
//     monster's hit record 15 with 7 damage, in one message.
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/peers/game-server/script.h"
#include "tools/peers/game-server/world_data.h"

namespace gameserver {

constexpr int kWalkStepMs = 800;
constexpr int kRunStepMs = 400;
constexpr int kHitDamage = 7;

class Answers {
  public:
    // send: frames and sends one message body; false once the connection
    // has ended.
    using Send = std::function<bool(const Bytes& body)>;
    Answers(const Character& own, const std::vector<ScriptLine>& script, Send send);
    ~Answers();
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    // Answers one request of the world, if it is one of the above.
    void Answer(const Bytes& request);

  private:
    struct Monster {
        int x = 0, y = 0, type = 0;
    };
    void Walk();

    const int index_, class_, weapon_;
    std::map<int, Monster> monsters_;  // by index
    Send send_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int x_, y_;                    // the own character's cell
    int destX_ = -1, destY_ = -1;  // -1: standing
    bool running_ = false;
    bool stop_ = false;
    std::thread walker_;
};

}  // namespace gameserver
