/*
 * Answers shop, repair and exchange requests from one copy of the character, me_, which Start
 * fills and Handle then changes. Handle tells requests apart by their group and code bytes, checks
 * them against me_, the shop table and the remaining stock, and sends the outcome as one body of
 * joined records. An exchange lives in exchanging_, own_ and partner_: opening it fills them,
 * later requests edit the own rows, and nothing leaves the bag before the confirmation. Start must
 * run before Handle, since it builds the stock and partner lists.
 */
#include "tools/peers/game-server/trade.h"

#include <algorithm>
#include <cstdio>

#include "tools/datakit/items/sample_items.h"

namespace gameserver {
namespace {

// The items are the sample's (tools/datakit/items): their prices, charges
// and repair costs are those of the client's Item.Iif.
using sample::FindItem;
using sample::Item;

// The shops: the wares of each NPC with their stock (255 unlimited), and
// whether it repairs.
struct Ware {
    int code, stock;
};
struct Shop {
    int npc;
    bool repairs;
    std::vector<Ware> wares;
};
// The table is built once and never changed; what is left of a ware is counted in stock_, which
// Start fills from here. A stock of 0 lists a ware that is sold out from the beginning.
const std::vector<Shop>& Shops() {
    static const std::vector<Shop> shops = {
        {1, false, {{0x0001, 255}, {0x0101, 255}, {0x0002, 255}, {0x000D, 255}, {0x000F, 20}}},
        {2, true, {{0x0003, 255}, {0x0103, 5}, {0x0004, 3}, {0x0006, 1}, {0x0203, 0}}},
        {3, true, {{0x0001, 255}, {0x0101, 10}, {0x0002, 255}, {0x010E, 2}}},
    };
    return shops;
}
const Shop* ShopOf(int npc) {
    for (const Shop& s : Shops())
        if (s.npc == npc) return &s;
    return nullptr;
}

// The goods every exchange partner offers: a big red potion and 300 gold.
constexpr int kPartnerItem = 0x0101;
constexpr int32_t kPartnerGold = 300;

// System notice codes the trade answers with.
constexpr int kNoticeBagFull = 9, kNoticeNoGold = 10, kNoticeEmptySlot = 11;
constexpr int kNoticeExchangeStopped = 49, kNoticeConfirmed = 50, kNoticeExchangeDone = 51;
constexpr int kNoticeExchangeNoRoom = 53;
constexpr int kNoticeNeedsNoRepair = 70, kNoticeNoRepairGold = 71, kNoticeNoRepairHere = 72;
// Usable slots run from 1 to 89. Slot 0 holds no item: it marks gold in an exchange offer, and
// FreeSlot returns it for a full bag.
constexpr int kBagSlots = 90;

// Little-endian and without a bounds check: callers rely on the length test at the top of Handle,
// which covers reads up to byte 9.
int U16(const Bytes& r, size_t at) {
    return r[at] | r[at + 1] << 8;
}
// The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not shift
// into the sign bit of an int. The result can be negative, which callers must allow for.
int32_t I32(const Bytes& r, size_t at) {
    return int32_t(uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 |
                   uint32_t(r[at + 3]) << 24);
}
void Put16(Bytes& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(unsigned(v) >> 8));
}
// Writes the low 32 bits, lowest byte first: 300 becomes 2C 01 00 00.
void Put32(Bytes& b, int64_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// The value goes ahead of the code: Notice(50, 7) gives the bytes 88, 7, 0, 50.
Bytes Notice(int code, int value = 0) {
    Bytes b{88};
    Put16(b, value);
    b.push_back(uint8_t(code));
    return b;
}
Bytes BagSet(int slot, int code, int charges) {
    Bytes b{78, uint8_t(slot)};
    Put16(b, code);
    Put16(b, charges);
    return b;
}
Bytes BagEmptied(int slot) {
    return {79, 0, 0, uint8_t(slot)};
}
Bytes BagCharges(int slot, int charges) {
    return {81, 0, uint8_t(charges), 0, uint8_t(slot)};
}
void Append(Bytes& to, const Bytes& b) {
    to.insert(to.end(), b.begin(), b.end());
}

std::string Hex4(int code) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", code & 0xFFFF);
    return b;
}

// The price the server pays for an item: half, by the charges for kind 13
// (an item of kind 13 without a charge count as any other).
int64_t SellPrice(const Item& f, int charges) {
    // A price of 100 with 10 maximum charges and 4 left pays 100 / 10 * 4 / 2 = 20. Other kinds
    // ignore the charges and round down, so 101 pays 50. The test on maxCharges also keeps the
    // division from a zero.
    if (f.kind == 13 && f.maxCharges > 0)
        return int64_t(float(f.price) / float(f.maxCharges) * float(charges) / 2.0f);
    return int64_t(f.price / 2);
}

// The equip list holds bag slot numbers, not item codes, so a worn item still lies in the bag.
// Empty places hold 0; callers therefore rule out slot 0 before asking.
bool Worn(const Character& c, int slot) {
    return std::find(c.equip.begin(), c.equip.end(), slot) != c.equip.end();
}

}  // namespace

// Works on a copy of the character, drops an exchange left open and refills the shops, so sales
// made before this call no longer count.
void Trade::Start(const Character& c, const std::vector<NearbyCharacter>& nearby) {
    me_ = c;
    partners_.clear();
    for (const NearbyCharacter& n : nearby)
        if (n.index != c.index) partners_.push_back(n.index);
    exchanging_ = false;
    own_ = partner_ = Offer{};
    stock_.clear();
    // NPC and item code share one key: NPC 2 with code 0x0103 (259) gives 2 * 65536 + 259 =
    // 131331. The same ware therefore has a separate count at each NPC.
    for (const Shop& s : Shops())
        for (const Ware& w : s.wares) stock_.push_back({s.npc * 65536 + w.code, w.stock});
}

Bytes Trade::Figures() const {
    Bytes b{66, 0, 0};
    Put32(b, me_.gold);
    Put16(b, me_.level);
    Put32(b, me_.exp);
    Put16(b, me_.magic);
    Put16(b, 0);
    Put16(b, me_.statPoints);
    for (int s : me_.stats) Put16(b, s);
    return b;
}

// Both offers go out whole, empty rows as zeros, so the record is 84 bytes whatever is offered.
// Only the own rows carry bag slots, in the last six bytes.
Bytes Trade::ExchangeRecord() const {
    Bytes b{37};
    Put16(b, own_.index);
    Put16(b, partner_.index);
    b.push_back(1);
    for (const Row& r : own_.rows) Put16(b, r.code);
    for (const Row& r : own_.rows) Put32(b, r.gold);
    for (const Row& r : partner_.rows) Put16(b, r.code);
    for (const Row& r : partner_.rows) Put32(b, r.gold);
    for (const Row& r : own_.rows) b.push_back(uint8_t(r.slot));
    return b;
}

// Looks for a slot above the given one, so a caller can continue from its last find. An entry with
// code 0 counts as free, and 0 means that none is left.
int Trade::FreeSlot(int after) const {
    for (int s = std::max(1, after + 1); s < kBagSlots; ++s)
        if (!me_.bag.count(s) || me_.bag.at(s).first == 0) return s;
    return 0;
}

void Trade::EndExchange() {
    exchanging_ = false;
    own_ = partner_ = Offer{};
}

bool Trade::Handle(const Bytes& r, const Send& send, const Note& note, bool* alive) {
    // Ten bytes cover the furthest field read below, byte 8. False tells the caller that the
    // request was not handled here; a refused trade request still returns true.
    if (r.size() < 10 || r[0] == 1) return false;
    const int group = r[0], code = r[2], arg = r[3];
    auto reply = [&](const Bytes& body) {
        if (!body.empty() && !send(body)) *alive = false;
    };

    if (group == 2 && code == 3) {  // talk to the NPC under the mouse
        const int index = U16(r, 5), kind = U16(r, 7);
        if (kind != 1 || !ShopOf(index)) return true;
        note("trade: npc " + std::to_string(index) + " opens its window");
        reply({31, 0, 0, uint8_t(index), uint8_t(index >> 8)});
        return true;
    }
    if (group == 2 && code == 6) {  // open the shop
        const Shop* shop = ShopOf(arg);
        if (!shop) {
            note("trade: refused: no shop at npc " + std::to_string(arg));
            return true;
        }
        Bytes b{35};
        Put16(b, int(shop->wares.size()));
        // Codes come first and stocks after them in the same ware order, since the two runs are
        // matched by position.
        for (const Ware& w : shop->wares) Put16(b, w.code);
        for (const Ware& w : shop->wares)
            for (const auto& s : stock_)
                if (s.first == shop->npc * 65536 + w.code) b.push_back(uint8_t(s.second));
        note("trade: shop of npc " + std::to_string(arg) + ", " +
             std::to_string(shop->wares.size()) + " wares");
        reply(b);
        return true;
    }
    if (group == 2 && code == 7) {  // buy: quantity, item code, NPC
        const int item = U16(r, 5), npc = U16(r, 7), quantity = arg;
        const Item* facts = FindItem(item);
        // Finding the stock entry also proves that this NPC sells the item, as the key contains
        // both.
        auto stock = std::find_if(stock_.begin(), stock_.end(),
                                  [&](const auto& s) { return s.first == npc * 65536 + item; });
        if (!facts || stock == stock_.end() || quantity < 1 || quantity > 30 ||
            (stock->second != 255 && stock->second < quantity)) {
            note("trade: refused: buy " + std::to_string(quantity) + " x " + Hex4(item) +
                 " at npc " + std::to_string(npc));
            return true;
        }
        // The whole quantity must be affordable, even if the bag then has room for fewer. The
        // product is taken in 64 bits so that a high price cannot overflow it.
        if (me_.gold < int64_t(facts->price) * quantity) {
            note("trade: not enough gold for " + std::to_string(quantity) + " x " + Hex4(item));
            reply(Notice(kNoticeNoGold));
            return true;
        }
        Bytes b;
        int bought = 0;
        // Buys one item per free slot and may stop early. With 5 asked and 2 slots free, 2 are
        // bought and the full-bag notice is added; gold and stock then go down by 2, not 5.
        for (int slot = FreeSlot(); bought < quantity && slot; slot = FreeSlot(slot)) {
            me_.bag[slot] = {item, facts->maxCharges};
            Append(b, BagSet(slot, item, facts->maxCharges));
            ++bought;
        }
        if (bought < quantity) Append(b, Notice(kNoticeBagFull));
        me_.gold -= int32_t(int64_t(facts->price) * bought);
        if (stock->second != 255) stock->second -= bought;
        Append(b, Figures());
        note("trade: bought " + std::to_string(bought) + " x " + Hex4(item) + ", gold " +
             std::to_string(me_.gold));
        reply(b);
        return true;
    }
    if (group == 2 && code == 5) {  // sell up to four bag slots
        Bytes b;
        std::string sold;
        for (int i = 0; i < std::min(arg, 4); ++i) {
            const int slot = r[5 + i];
            // The slot is looked up anew in each round, so a slot named twice is sold once and
            // refused the second time.
            auto it = me_.bag.find(slot);
            const Item* facts = it == me_.bag.end() ? nullptr : FindItem(it->second.first);
            // What the character wears is not for sale.
            if (slot < 1 || slot >= kBagSlots || !facts || Worn(me_, slot)) {
                note("trade: refused: sell slot " + std::to_string(slot));
                continue;
            }
            // The price must be read before the erase, which ends the iterator's life.
            me_.gold += int32_t(SellPrice(*facts, it->second.second));
            me_.bag.erase(it);
            Append(b, BagEmptied(slot));
            sold += " " + std::to_string(slot);
        }
        if (b.empty()) return true;
        Append(b, Figures());
        note("trade: sold slots" + sold + ", gold " + std::to_string(me_.gold));
        reply(b);
        return true;
    }
    if (group == 4 && code == 14) {  // repair or recharge a bag slot at an NPC
        const int slot = arg, npc = U16(r, 5);
        const Shop* shop = ShopOf(npc);
        auto it = me_.bag.find(slot);
        const Item* facts = it == me_.bag.end() ? nullptr : FindItem(it->second.first);
        if (!shop || !shop->repairs) {
            reply(Notice(kNoticeNoRepairHere));
        } else if (!facts) {
            // The order of these tests matters: an empty slot has to be ruled out before the next
            // branch reads its charges through the iterator.
            reply(Notice(kNoticeEmptySlot));
        } else if (facts->maxCharges == 0 || it->second.second >= facts->maxCharges) {
            reply(Notice(kNoticeNeedsNoRepair));
        } else {
            // Missing charges are paid one by one: with a repair cost of 5, a maximum of 20 and 12
            // left, 8 * 5 = 40 gold.
            const int64_t cost =
                int64_t(facts->repairCost) * (facts->maxCharges - it->second.second);
            if (me_.gold < cost) {
                reply(Notice(kNoticeNoRepairGold));
            } else {
                me_.gold -= int32_t(cost);
                it->second.second = facts->maxCharges;
                Bytes b = BagCharges(slot, facts->maxCharges);
                Append(b, Figures());
                note("trade: repaired slot " + std::to_string(slot) + " for " +
                     std::to_string(cost));
                reply(b);
            }
        }
        return true;
    }
    if (group != 5) return false;

    // The exchange.
    if (code == 0) {
        const int index = U16(r, 5), kind = U16(r, 7);
        if (kind != 0 || std::find(partners_.begin(), partners_.end(), index) == partners_.end()) {
            note("trade: refused: no exchange partner " + std::to_string(index));
            return true;
        }
        // Opening again while an exchange runs starts it afresh, with the own rows emptied.
        own_ = partner_ = Offer{};
        own_.index = me_.index;
        partner_.index = index;
        partner_.rows[0].code = kPartnerItem;
        partner_.rows[1].gold = kPartnerGold;
        exchanging_ = true;
        note("trade: exchange with " + std::to_string(index) + " opens");
        reply(ExchangeRecord());
        return true;
    }
    if (!exchanging_) {
        note("trade: refused: exchange " + std::to_string(code) + " without an exchange");
        return true;
    }
    Row* rows = own_.rows;
    if (code == 1) {  // offer a bag slot, or gold with the amount
        Row* free = std::find_if(rows, rows + 6, [](const Row& w) { return !w.code && !w.gold; });
        const int32_t amount = I32(r, 5);
        const int slot = arg;
        auto it = me_.bag.find(slot);
        // The code is tested as well because gold rows and empty rows keep slot 0.
        const bool offered =
            std::any_of(rows, rows + 6, [&](const Row& w) { return w.code && w.slot == slot; });
        if (free == rows + 6) {
            note("trade: refused: six offers already");
        } else if (slot == 0 && amount > 0 && amount <= me_.gold) {
            free->gold = amount;
            note("trade: offers " + std::to_string(amount) + " gold");
            reply(ExchangeRecord());
        } else if (slot > 0 && slot < kBagSlots && it != me_.bag.end() && it->second.first &&
                   !offered && !Worn(me_, slot)) {
            free->code = it->second.first;
            free->slot = slot;
            note("trade: offers slot " + std::to_string(slot));
            reply(ExchangeRecord());
        } else {
            note("trade: refused: offer of slot " + std::to_string(slot) + " gold " +
                 std::to_string(amount));
        }
        return true;
    }
    if (code == 2) {  // take back a row (gold: the amount)
        if (arg >= 6 || (!rows[arg].code && !rows[arg].gold)) {
            note("trade: refused: take back row " + std::to_string(arg));
            return true;
        }
        // An item row is cleared whole, a gold row goes down by the amount: 300 less 120 leaves
        // 180. The clamp turns a negative amount into 0 and one that is too large into the full
        // row, which is then free again.
        if (rows[arg].code) {
            rows[arg] = Row{};
        } else {
            rows[arg].gold -= std::clamp(I32(r, 5), 0, rows[arg].gold);
        }
        note("trade: takes back row " + std::to_string(arg));
        reply(ExchangeRecord());
        return true;
    }
    if (code == 4) {  // reset the own offer
        for (int i = 0; i < 6; ++i) rows[i] = Row{};
        note("trade: own offer reset");
        reply(ExchangeRecord());
        return true;
    }
    if (code == 9) {
        EndExchange();
        note("trade: exchange cancelled");
        reply(Notice(kNoticeExchangeStopped));
        return true;
    }
    if (code == 11) {  // confirm: the partner confirms too, and the goods change hands
        Bytes b = Notice(kNoticeConfirmed, own_.index);
        Append(b, Notice(kNoticeConfirmed, partner_.index));
        // The result is worked out in locals first, so a stopped exchange leaves bag and gold
        // untouched. Holding 500, offering 200 and receiving 300 gives 600.
        int32_t gold = me_.gold;
        for (const Row& w : own_.rows) gold -= w.gold;
        for (const Row& w : partner_.rows) gold += w.gold;
        std::vector<int> freed;
        for (const Row& w : own_.rows)
            if (w.code) freed.push_back(w.slot);
        // The partner's items go to the slots free after the own ones left.
        auto freeAfter = [&](int after) {
            for (int s = std::max(1, after + 1); s < kBagSlots; ++s)
                if (std::find(freed.begin(), freed.end(), s) != freed.end() || !me_.bag.count(s))
                    return s;
            return 0;
        };
        std::vector<std::pair<int, int>> gets;
        int slot = 0;
        for (const Row& w : partner_.rows) {
            if (!w.code) continue;
            // The search continues after the slot just given, so two received items never get the
            // same one.
            slot = freeAfter(slot);
            if (!slot) break;
            gets.push_back({slot, w.code});
        }
        const size_t wanted = std::count_if(partner_.rows, partner_.rows + 6,
                                            [](const Row& w) { return w.code != 0; });
        // A negative balance, from gold rows that add up to more than is held, ends the exchange
        // with the same notice as a lack of room.
        if (gets.size() < wanted || gold < 0) {
            EndExchange();
            note("trade: exchange stopped: no room");
            reply(Notice(kNoticeExchangeNoRoom));
            return true;
        }
        // Own items leave before the new ones arrive, because a received item may go into a slot
        // freed here; the records must reach the client in that order too.
        for (int s : freed) {
            me_.bag.erase(s);
            Append(b, BagEmptied(s));
        }
        for (const auto& [s, item] : gets) {
            const Item* facts = FindItem(item);
            me_.bag[s] = {item, facts ? facts->maxCharges : 0};
            Append(b, BagSet(s, item, me_.bag[s].second));
        }
        me_.gold = gold;
        Append(b, Figures());
        Append(b, Notice(kNoticeExchangeDone, partner_.index));
        note("trade: exchange with " + std::to_string(partner_.index) + " done, gold " +
             std::to_string(me_.gold));
        // Ends last, since the notice and the log line above still read the partner's index, which
        // this resets.
        EndExchange();
        reply(b);
        return true;
    }
    return false;
}

}  // namespace gameserver
