// The exchange window: offers dragged from the bag into the first free own
// row, the six-row limit and the duplicate check, taking back by the right
// button, the three buttons, and its picture.
#include "ui/exchange.h"

#include "tests/ui/trade_fixture.h"
#include "ui/input_state.h"
#include "ui/regions.h"

namespace paneltest {
namespace {

class ExchangeTest : public TradeFixture {
  protected:
    void SetUp() override {
        TradeFixture::SetUp();
        g_panelLayout = 3;
        g_leftPanel = 1;
        g_exchangeState = 2;
        g_exchangeSides[0].charIndex = 1;
        g_exchangeSides[1].charIndex = 7;
        std::snprintf(g_characters[7].name, sizeof g_characters[7].name, "%s", "상대방");
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_inputMaxLength = 60;
        g_exchangeGoldAmount = 0;
    }
    void TearDown() override {
        g_inputEnabled = 0;
        g_numberBoxPurpose = 0;
        g_inputMaxLength = 60;
        TradeFixture::TearDown();
    }
    static constexpr i32 RowY(i32 r) { return 65 + 51 * r + 25; }
};

TEST_F(ExchangeTest, ADraggedItemTakesTheFirstFreeRowAndIsOffered) {
    g_exchangeSides[0].gold[0] = 500;  // row 0 holds gold
    DropFromBag(3, 200, 200);
    EXPECT_EQ(g_exchangeSides[0].bagIndexes[1], 3);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Command(5, 1, 3));
    // The gold slot opens the amount box limited to the gold carried.
    DropFromBag(0, 10, 450);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(g_inputEnabled, 1);
    EXPECT_EQ(g_numberBoxPurpose, 2);
    EXPECT_EQ(g_numberBoxLimit, 123456);
    EXPECT_EQ(g_inputMaxLength, 10);
    // Not open yet, or released over the right half: nothing.
    g_exchangeState = 1;
    DropFromBag(4, 200, 200);
    g_exchangeState = 2;
    DropFromBag(4, 320, 200);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(ExchangeTest, ASeventhOfferAndASlotOfferedInAnyRowAreRefused) {
    // A slot offered in a row after the first free one is still a duplicate.
    g_exchangeSides[0].bagIndexes[2] = 5;
    DropFromBag(5, 100, 100);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_exchangeSides[0].bagIndexes[0], 0);
    // Six rows in use: a seventh offer writes nothing and sends nothing.
    for (int r = 0; r < 6; ++r) g_exchangeSides[0].bagIndexes[r] = static_cast<u8>(20 + r);
    const ExchangeSide before = g_exchangeSides[0];
    const ExchangeSide partner = g_exchangeSides[1];
    DropFromBag(9, 100, 100);
    DropFromBag(0, 100, 100);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_inputEnabled, 0);
    EXPECT_EQ(std::memcmp(&before, &g_exchangeSides[0], sizeof before), 0);
    EXPECT_EQ(std::memcmp(&partner, &g_exchangeSides[1], sizeof partner), 0);
}

TEST_F(ExchangeTest, TheRightButtonTakesBackAnItemOrOpensTheBoxForGold) {
    ExchangeSide& own = g_exchangeSides[0];
    own.itemCodes[1] = kRedPotion;
    own.bagIndexes[1] = 3;
    own.gold[4] = 777;
    Press(165, RowY(1), true);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Command(5, 2, 1));
    Press(303, 65 + 51 * 4, true);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(g_exchangeRow, 4);
    EXPECT_EQ(g_numberBoxPurpose, 3);
    EXPECT_EQ(g_numberBoxLimit, 777);
    EXPECT_EQ(g_inputEnabled, 1);
    // An empty row, the partner's column and the left button take nothing back.
    g_inputEnabled = 0;
    Press(200, RowY(0), true);
    Press(100, RowY(1), true);
    Press(200, RowY(1));
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(g_inputEnabled, 0);
}

TEST_F(ExchangeTest, ButtonsActOnlyAfterTheirOwnPress) {
    const ui::Rect cancel = ui::kTradeButtons.cancel, reset = ui::kTradeButtons.reset,
                   confirm = ui::kTradeButtons.confirm;
    // An item dropped on the confirm button is offered, not confirmed.
    DropFromBag(3, confirm.x0, confirm.y0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Command(5, 1, 3));
    // Reset only when the own first row holds an item or gold.
    Click(reset.x0, reset.y0);
    EXPECT_EQ(Sent().size(), 1u);
    g_exchangeSides[0].gold[0] = 10;
    Click(reset.x1, reset.y1);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], Command(5, 4, 0));
    Click(confirm.x1, confirm.y0);
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[2], Command(5, 11, 0));
    // Cancel: hot key E, then the cancel request.
    Click(cancel.x0, cancel.y1);
    EXPECT_EQ(KeyLog(), std::vector<int>{'E'});
    ASSERT_GE(Sent().size(), 4u);
    EXPECT_EQ(Sent().back(), Command(5, 9, 0));
}

TEST_F(ExchangeTest, Picture) {
    ExchangeSide& own = g_exchangeSides[0];
    ExchangeSide& partner = g_exchangeSides[1];
    own.itemCodes[0] = kLongSword;
    own.bagIndexes[0] = 1;
    own.gold[1] = 2500;
    partner.itemCodes[0] = kBigRedPotion;
    partner.itemCodes[1] = kBow;
    partner.gold[2] = 123456789;
    partner.confirmed = 1;
    g_buttonPressed[18] = 1;
    DrawExchangeWindow();
    ExpectGolden("exchange");
    const std::vector<u16> confirmed = Surface();
    // The own name (10 bytes) at 240 - 30 = 210, the partner's (6) at 80 - 18 = 62.
    EXPECT_GT(Count(210, 46, 270, 58, 0xFFFF), 30);
    EXPECT_EQ(Count(200, 46, 210, 58, 0xFFFF), 0);
    EXPECT_GT(Count(62, 46, 98, 58, 0xFFFF), 20);
    EXPECT_EQ(Count(50, 46, 62, 58, 0xFFFF), 0);
    // Gold in 9 cells at (215, 136): 2500 in the last four (245..268).
    EXPECT_GT(Count(245, 136, 251, 148, 0xFFFF), 5);
    EXPECT_GT(Count(263, 136, 269, 148, 0xFFFF), 5);
    EXPECT_EQ(Count(215, 136, 245, 148, 0xFFFF), 0);
    // The partner's confirmation darkens the left column only.
    partner.confirmed = 0;
    Clear();
    DrawExchangeWindow();
    const std::vector<u16> open = Surface();
    EXPECT_GT(Differ(confirmed, open, 12, 65, 154, 365), 10000);
    EXPECT_EQ(Differ(confirmed, open, 160, 60, 320, 370), 0);
    const i32 x = 100, y = 300;  // a pixel of an empty row
    EXPECT_EQ(confirmed[y * kW + x],
              static_cast<u16>(((open[y * kW + x] & 0xF7DE) >> 1) + ((0x000F & 0xF7DE) >> 1)));
    // Requested: only the own name, 5 pixels further right.
    g_exchangeState = 1;
    Clear();
    DrawExchangeWindow();
    EXPECT_GT(Count(215, 46, 275, 58, 0xFFFF), 30);
    EXPECT_EQ(Count(62, 46, 98, 58, 0xFFFF), 0);
    EXPECT_EQ(Count(215, 136, 270, 148, 0xFFFF), 0);
}

}  // namespace
}  // namespace paneltest
