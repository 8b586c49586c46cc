// The game server's trade: the NPC service windows of the sample village's
// three NPCs (1 the merchant, 2 the smith, 3 the healer, in the map's
// order), their shops, buying, selling, repairing and recharging, and an
// exchange with any character of the nearby list, who offers its goods at
// once and confirms as soon as the client does.
//
// Each request is checked against what the server holds for the character
// (its bag and gold from the accounts file, changed by the trades): a
// request that does not fit is answered with the system notice the client
// shows for it, or refused in the log, and changes nothing.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/peers/game-server/world_data.h"

namespace gameserver {

class Trade {
  public:
    using Send = std::function<bool(const Bytes& body)>;
    using Note = std::function<void(const std::string& line)>;

    // At the world entry: the character's bag and gold as the server holds them.
    void Start(const Character& c, const std::vector<NearbyCharacter>& nearby);
    // Answers a trade request (2/3, 2/5, 2/6, 2/7, 4/14 and group 5) through
    // send and notes what it did; false when the request is none of these.
    // *alive becomes false when a send fails.
    bool Handle(const Bytes& r, const Send& send, const Note& note, bool* alive);
    // The character as the trade holds it (the living world shares its bag
    // and gold with it).
    Character& Me() { return me_; }

  private:
    struct Row {
        int code = 0, slot = 0;
        int32_t gold = 0;
    };
    struct Offer {
        int index = 0;
        Row rows[6];
    };

    Bytes Figures() const;
    Bytes ExchangeRecord() const;
    int FreeSlot(int after = 0) const;
    void EndExchange();

    Character me_;
    std::vector<int> partners_;  // the nearby characters' indexes
    bool exchanging_ = false;
    Offer own_, partner_;
    std::vector<std::pair<int, int>> stock_;  // (npc * 65536 + code, left)
};

}  // namespace gameserver
