// The trade windows against the game server peer: a purchase through the
// NPC service window and the shop, and an exchange with a nearby character
// through the exchange window, each request checked in the server's log
// and each answer applied by the record walk.
#include <string>

#include "core/game_state.h"
#include "core/quick_slots.h"
#include "net/dispatch.h"
#include "tests/net/game_server.h"
#include "tests/ui/trade_fixture.h"
#include "ui/regions.h"
#include "world/map.h"

namespace paneltest {
namespace {

// The game connection fixture's steps, used from inside the panel fixture.
class Connection : public nettest::GameConnection {
  public:
    void TestBody() override {}
    using GameConnection::Aim;
    using GameConnection::EnterWorld;
    using GameConnection::Login;
    using GameConnection::SetUp;
    using GameConnection::TakeMessage;
    using GameConnection::TearDown;
};

const char kAccounts[] =
    "account 1001 test\n"
    "character index=1 name=바람검객 class=0 level=12 gold=1500 bag=1:0x0103,3:0x0006:4 "
    "x=30 y=32\n"
    "nearby index=10 x=31 y=32 class=3 weapon=3 name=문지기\n";

class TradeServerTest : public TradeFixture {
  protected:
    static void SetUpTestSuite() {
        TradeFixture::SetUpTestSuite();
        if (!g_map.pickGrid) ASSERT_TRUE(g_map.Resize(64));
    }
    void SetUp() override {
        TradeFixture::SetUp();
        server_ = std::make_unique<nettest::GameServer>(std::vector<std::string>{}, "", kAccounts);
        ASSERT_GT(server_->Port(), 0);
        net::SetSendHook(nullptr);  // the requests go to the server
        net_.SetUp();
        net_.Aim(server_->Port());
        ASSERT_EQ(net_.Login(), 99);
        ASSERT_TRUE(net_.EnterWorld(0));
        // The client's copy of the character as the server holds it.
        std::memset(g_inventory + kBagBase, 0, 2 * kBagSlotCount);
        std::memset(g_inventory + kBagChargeBase, 0, 2 * kBagSlotCount);
        std::memset(g_inventory, 0, 2 * kEquipSlotCount);
        g_inventory[kBagBase + 1] = kLongSword;
        g_inventory[kBagBase + 3] = kFireStaff;
        g_inventory[kBagChargeBase + 3] = 4;
        g_gold = 1500;
        g_myCharIndex = 1;
        g_characters[10].active = 1;
        std::snprintf(g_characters[10].name, sizeof g_characters[10].name, "%s", "문지기");
        std::memset(g_map.pickGrid, 0, kPickGridBytes);
        g_panelLayout = 0;
        g_leftPanel = 0;
    }
    void TearDown() override {
        net_.TearDown();
        server_.reset();
        std::memset(g_map.pickGrid, 0, kPickGridBytes);
        TradeFixture::TearDown();
    }

    // The next message from the server, walked by the dispatcher.
    void Apply() {
        std::vector<u8> body;
        ASSERT_TRUE(net_.TakeMessage(&body));
        DispatchServerMessages(body.data(), static_cast<u16>(body.size()));
    }
    // Whether the log holds this request line, and its outcome line.
    bool Logged(const std::string& text) { return server_->WaitForLog(text, 3000); }
    // The world requests logged so far, from the first after the world entry.
    std::vector<std::string> WorldRequests() const {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& r : server_->RequestBytes()) {
            if (in) out.push_back(r);
            if (r.rfind("02 FE 6F 04", 0) == 0) in = true;
        }
        return out;
    }
    static void Under(i32 x, i32 y, u32 code) { g_map.pickGrid[(y / 4) * 40 + x / 16] = code; }

    std::unique_ptr<nettest::GameServer> server_;
    Connection net_;
};

TEST_F(TradeServerTest, APurchaseThroughTheNpcWindowAndTheShop) {
    // Talking to the merchant (NPC 1) opens its window with the bag.
    Under(300, 200, kNpcCodeBase + 1);
    Mouse(300, 200);
    SendTalkToNpc();
    ASSERT_NO_FATAL_FAILURE(Apply());
    EXPECT_EQ(g_leftPanel, 4);
    EXPECT_EQ(g_panelLayout, 3);
    EXPECT_EQ(g_currentNpc, 1);
    // Buy: the shop list of five wares.
    Click(ui::kNpcService.buy.x0 + 5, ui::kNpcService.buy.y0 + 5);
    ASSERT_NO_FATAL_FAILURE(Apply());
    EXPECT_EQ(g_leftPanel, 2);
    ASSERT_EQ(g_shopList.count, 5);
    EXPECT_EQ(g_shopList.itemCodes[0], kRedPotion);
    EXPECT_EQ(g_shopList.itemCodes[3], kArrows);
    EXPECT_EQ(g_shopList.stock[4], 20);
    // Three red potions, and ten arrows with Ctrl; then confirm.
    for (int i = 0; i < 3; ++i) Click(100, 90);
    SetCtrl(true);
    Click(100, 65 + 51 * 3 + 20);
    SetCtrl(false);
    EXPECT_EQ(g_shopList.quantities[0], 3);
    EXPECT_EQ(g_shopList.quantities[3], 10);
    const ui::Rect confirm = ui::kTradeButtons.confirm;
    Click(confirm.x0, confirm.y0);
    EXPECT_EQ(g_shopList.count, 0);
    ASSERT_TRUE(Logged("trade: bought 10 x 000D"));
    ASSERT_NO_FATAL_FAILURE(Apply());
    ASSERT_NO_FATAL_FAILURE(Apply());
    // The requests, in order: talk (the NPC entry), open the shop, two buys.
    const std::vector<std::string> want = {
        "02 FE 03 00 FE 01 00 01 00 FE",
        "02 FE 06 01 FE 00 00 00 00 FE",
        "02 FE 07 03 FE 01 00 01 00 FE",
        "02 FE 07 0A FE 0D 00 01 00 FE",
    };
    EXPECT_EQ(WorldRequests(), want);
    // The potions fill the free slots 2, 4 and 5, the arrows 6..15 with
    // their charges; 1500 - 90 - 1000 gold is left.
    EXPECT_EQ(BagItemCode(2), kRedPotion);
    EXPECT_EQ(BagItemCode(4), kRedPotion);
    EXPECT_EQ(BagItemCode(5), kRedPotion);
    EXPECT_EQ(BagItemCode(6), kArrows);
    EXPECT_EQ(BagCharges(15), 100);
    EXPECT_EQ(BagItemCode(16), 0);
    EXPECT_EQ(g_gold, 410);
    // Too dear now: the server answers with its notice and nothing changes.
    Click(ui::kNpcService.buy.x0 + 5, ui::kNpcService.buy.y0 + 5);  // the page is C's now
    g_leftPanel = 2;
    g_shopList.count = 1;
    g_shopList.itemCodes[0] = kBigRedPotion;
    g_shopList.stock[0] = 255;
    g_shopList.quantities[0] = 6;
    Click(confirm.x0, confirm.y0);
    ASSERT_TRUE(Logged("trade: not enough gold for 6 x 0101"));
    ASSERT_NO_FATAL_FAILURE(Apply());
    EXPECT_STREQ(g_systemMessage.text, "금이 모자라서 살수 없습니다.");
    EXPECT_EQ(g_gold, 410);
}

TEST_F(TradeServerTest, AnExchangeWithANearbyCharacter) {
    g_panelLayout = 3;
    g_leftPanel = 1;
    // The request names the character under the mouse.
    Under(300, 200, 10);
    Mouse(300, 200);
    SendExchange(0, 0);
    ASSERT_NO_FATAL_FAILURE(Apply());
    ASSERT_EQ(g_exchangeState, 2);
    EXPECT_EQ(g_exchangeSides[1].charIndex, 10);
    EXPECT_EQ(g_exchangeSides[1].itemCodes[0], kBigRedPotion);
    EXPECT_EQ(g_exchangeSides[1].gold[1], 300);
    // The long sword dragged onto the window; the same slot again is not
    // sent; an empty slot is refused by the server.
    DropFromBag(1, 200, 200);
    ASSERT_NO_FATAL_FAILURE(Apply());
    EXPECT_EQ(g_exchangeSides[0].itemCodes[0], kLongSword);
    EXPECT_EQ(g_exchangeSides[0].bagIndexes[0], 1);
    DropFromBag(1, 200, 200);
    SendExchange(1, 40);
    ASSERT_TRUE(Logged("trade: refused: offer of slot 40"));
    // 200 gold through the amount box (the window procedure sends it).
    DropFromBag(0, 200, 200);
    EXPECT_EQ(g_numberBoxPurpose, 2);
    g_inputEnabled = 0;
    g_numberBoxPurpose = 0;
    g_exchangeGoldAmount = 200;
    SendExchange(1, 0);
    ASSERT_NO_FATAL_FAILURE(Apply());
    EXPECT_EQ(g_exchangeSides[0].gold[1], 200);
    // Confirm: both sides confirm, the goods change hands, the window closes.
    const ui::Rect confirm = ui::kTradeButtons.confirm;
    Click(confirm.x1, confirm.y1);
    ASSERT_NO_FATAL_FAILURE(Apply());
    EXPECT_EQ(g_exchangeState, 0);
    EXPECT_EQ(g_panelLayout, 0);
    EXPECT_EQ(BagItemCode(1), kBigRedPotion);  // into the sword's slot
    EXPECT_EQ(BagItemCode(3), kFireStaff);
    EXPECT_EQ(g_gold, 1500 - 200 + 300);
    EXPECT_STREQ(g_systemMessage.text, "[문지기] 님과의 교환이 성공적으로 끝났습니다.");
    const std::vector<std::string> want = {
        "05 FE 00 00 FE 0A 00 00 00 FE",  // ask character 10
        "05 FE 01 01 FE 00 00 00 00 FE",  // offer bag slot 1
        "05 FE 01 28 FE 00 00 00 00 FE",  // slot 40, refused
        "05 FE 01 00 FE C8 00 00 00 FE",  // 200 gold
        "05 FE 0B 00 FE 00 00 00 00 FE",  // confirm
    };
    EXPECT_EQ(WorldRequests(), want);
    EXPECT_TRUE(Logged("trade: exchange with 10 done, gold 1600"));
}

}  // namespace
}  // namespace paneltest
