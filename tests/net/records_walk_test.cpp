// The walk over a message body: the table of kinds and lengths, records that
// fit and records that do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/player.h"
#include "core/tables.h"
#include "net/records.h"
#include "platform/clock.h"
#include "tests/net/record_scene.h"
#include "tests/support/support.h"

using namespace scene;

namespace {

// Adds nothing to RecordTest. The inherited SetUp() is also called by hand inside tests, so that
// samples in one loop can each start from the reset state.
class Walk : public RecordTest {};

TEST_F(Walk, TableListsEveryKindWithItsLength) {
    struct Case {
        u8 kind;
        u32 length;
    };
    const Case fixed[] = {{1, 9},    {2, 14},   {3, 12},  {4, 9},    {5, 11},   {11, 10},
                          {12, 14},  {13, 13},  {14, 11}, {15, 11},  {19, 5},   {22, 14},
                          {23, 14},  {31, 5},   {33, 9},  {37, 84},  {44, 1},   {51, 12},
                          {55, 3},   {66, 27},  {77, 18}, {78, 6},   {79, 4},   {81, 5},
                          {82, 4},   {88, 4},   {99, 26}, {100, 10}, {101, 8},  {116, 2},
                          {119, 10}, {151, 10}, {166, 6}, {222, 13}, {223, 13}, {233, 5}};
    int listed = 0;
    // Adds 1 for each kind the lookup knows. 42 is the 36 fixed kinds above plus the six below
    // that work out their length, so a kind added to the table without a case here shows up.
    for (int k = 0; k < 256; ++k) listed += FindRecordKindInfo(static_cast<u8>(k)) != nullptr;
    EXPECT_EQ(listed, 42);
    for (const Case& c : fixed) {
        const u8 record[1] = {c.kind};
        ASSERT_NE(FindRecordKindInfo(c.kind), nullptr) << int(c.kind);
        EXPECT_EQ(RecordLengthAt(RecordReader(record, 1)), c.length) << int(c.kind);
    }
    for (u8 unlisted : {0, 6, 7, 20, 36, 45, 98, 102, 255}) {
        EXPECT_EQ(FindRecordKindInfo(unlisted), nullptr) << int(unlisted);
    }

    // Records that carry their own length.
    struct Variable {
        Bytes head;
        u32 length;
    };
    // The heads hold just what the length is taken from. Kinds 111 and 115 add their last byte to
    // 6 (5 gives 11, 200 gives 206), 121 adds it to 4. Kind 35 is 3 + 3 * count, low byte first,
    // so 0xFFFF gives 196608, more than a u16 holds. Kind 69 goes by its sub-code, and 0 stands
    // for an unknown or absent one.
    const Variable variable[] = {
        {{111, 0, 0, 5}, 11}, {{112, 0, 0, 0}, 6}, {{115, 0, 0, 200}, 206},
        {{121, 0, 0, 3}, 7},  {{35, 2, 0}, 9},     {{35, 0xFF, 0xFF}, 196608},
        {{69, 1}, 6},         {{69, 2}, 6},        {{69, 3}, 4},
        {{69, 4}, 6},         {{69, 9}, 0},        {{69}, 0},
    };
    for (const Variable& v : variable) {
        EXPECT_EQ(RecordLengthAt(RecordReader(v.head.data(), static_cast<u32>(v.head.size()))),
                  v.length)
            << int(v.head[0]);
    }
}

TEST_F(Walk, EveryKindAtItsExactLengthIsFollowedByTheNext) {
    for (const Sample& s : SampleOfEveryKind()) {
        // Without the reset g_hp would still be 77 from the sample before, and the check below
        // would pass even if the second record was not applied.
        SetUp();
        EXPECT_EQ(RecordLengthAt(RecordReader(s.bytes.data(), static_cast<u32>(s.bytes.size()))),
                  s.bytes.size())
            << s.name;
        // The vitals behind the sample show where the walk went on: with a length off by one the
        // second record would start on the wrong byte.
        const WalkResult w = Apply(Body({s.bytes, Rec("own_vitals", {{"hp", 77}})}));
        EXPECT_FALSE(w.ended) << s.name;
        EXPECT_EQ(w.applied, 2u) << s.name;
        EXPECT_EQ(g_hp, 77) << s.name;
    }
}

TEST_F(Walk, EveryKindCutOneByteShortChangesNothing) {
    for (const Sample& s : SampleOfEveryKind()) {
        if (s.bytes.size() < 2) continue;  // the keep-alive has no part to cut
        SetUp();
        const StateSnapshot before;
        const WalkResult w = Apply(Cut(s.bytes, s.bytes.size() - 1));
        EXPECT_TRUE(w.ended) << s.name;
        EXPECT_EQ(w.applied, 0u) << s.name;
        // The end offset is the start of the record that did not fit, not the point where its
        // bytes ran out.
        EXPECT_EQ(w.endOffset, 0u) << s.name;
        EXPECT_TRUE(StateSnapshot() == before) << s.name;
    }
}

TEST_F(Walk, ABodyCutMidRecordKeepsTheRecordsBeforeIt) {
    const Bytes walk = Rec("character_walks", {{"index", 8}, {"x1", 3}, {"y1", 3}, {"x2", 4}});
    const WalkResult w =
        Apply(Body({Rec("character_stands", {{"index", 7}, {"x", 5}, {"y", 6}}), Cut(walk, 6)}));
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.applied, 1u);
    EXPECT_EQ(w.endOffset, 9u);
    EXPECT_EQ(g_characters[7].active, 1);
    EXPECT_EQ(g_characters[8].active, 0);
}

TEST_F(Walk, AnUnlistedKindDropsTheRestOfTheBody) {
    // Kind 7 has no length in the table, so there is no telling where the next record starts;
    // character 8 stays inactive although its record is whole.
    const WalkResult w = Apply(Body({Rec("character_stands", {{"index", 7}, {"x", 5}, {"y", 6}}),
                                     {0x07},
                                     Rec("character_walks", {{"index", 8}, {"x1", 3}})}));
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.applied, 1u);
    EXPECT_EQ(g_characters[7].active, 1);
    EXPECT_EQ(g_characters[8].active, 0);

    SetUp();
    EXPECT_EQ(Apply(Body({{0}, Rec("own_vitals", {{"hp", 5}})})).applied, 0u);
    EXPECT_EQ(g_hp, 0);
}

TEST_F(Walk, AShopListOf65535EntriesNeverFitsAndEndsTheWalk) {
    // A count of 65535 asks for 3 + 3 * 65535 = 196608 bytes, about three times the body made
    // below.
    Bytes body = Rec("shop_list", {{"n", 65535}, {"codes", "0x0101"}, {"stocks", "5"}});
    const Bytes after = Rec("own_vitals", {{"hp", 9}});
    body.insert(body.end(), after.begin(), after.end());
    // The filler 0x21 is 33, the kind of the vitals record, so a walk that went on inside the
    // padding would find records to apply.
    body.resize(65535, 0x21);
    const StateSnapshot before;
    const WalkResult w = Apply(body);
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.applied, 0u);
    EXPECT_TRUE(StateSnapshot() == before);
}

TEST_F(Walk, AGuildEventWithAnUnknownSubCodeEndsTheWalk) {
    // Sub-code 9 gives length 0. The walk has to end there, as moving on by 0 bytes would meet the
    // same record for ever.
    const WalkResult w = Apply(
        Body({Rec("guild_event", {{"sub", 9}, {"index", 1}}), Rec("own_vitals", {{"hp", 9}})}));
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.applied, 0u);
    EXPECT_EQ(g_hp, 0);

    // A known sub-code of 4 bytes goes on with the record after it.
    SetUp();
    const WalkResult ok =
        Apply(Body({Rec("guild_name_notice", {{"index", 1}}), Rec("own_vitals", {{"hp", 9}})}));
    EXPECT_FALSE(ok.ended);
    EXPECT_EQ(ok.applied, 2u);
    EXPECT_EQ(g_hp, 9);
}

TEST_F(Walk, ChatWithAnEmptyTextTakesNothingOfTheNextRecord) {
    g_characters[7].active = 1;
    std::strcpy(g_characters[7].name, "Bo");
    for (const char* kind : {"chat", "whisper"}) {
        const WalkResult w =
            Apply(Body({Rec(kind, {{"index", 7}, {"n", 0}}), Rec("own_vitals", {{"hp", 33}})}));
        EXPECT_FALSE(w.ended) << kind;
        EXPECT_EQ(w.applied, 2u) << kind;
        EXPECT_EQ(g_hp, 33) << kind;
        // Cleared so that the 33 from the chat pass cannot satisfy the check of the whisper pass.
        g_hp = 0;
    }
    // The first record's text is only the name; the second's kind byte 33
    // ('!') was not taken for a shout.
    EXPECT_STREQ(g_characters[7].speechText, "[Bo] ");
    EXPECT_EQ(g_chatKinds[4], 1);
    EXPECT_STREQ(g_whisperLines[4] + std::strlen(g_whisperLines[4]) - 5, "[Bo] ");
}

TEST_F(Walk, ARecordNeverReadsPastItself) {
    const u8 bytes[3] = {1, 2, 3};
    // The array has a third byte the reader is not told of, so a read past the record would show
    // as 0x0302 at offset 1. The expected 0x0002 has the missing high byte as 0.
    RecordReader r(bytes, 2);
    EXPECT_EQ(r.U16(0), 0x0201);
    EXPECT_FALSE(r.Short());
    EXPECT_EQ(r.U16(1), 0x0002);
    EXPECT_TRUE(r.Short());
    u8 out[4] = {9, 9, 9, 9};
    EXPECT_EQ(r.Copy(1, 4, out), 1u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[3], 0);
    // In 32 bits 0xFFFFFFFE + 4 wraps round to 2, which would pass for an end inside this two-byte
    // record; the bounds check has to hold against that.
    EXPECT_EQ(RecordReader(bytes, 2).U32(0xFFFFFFFEu), 0u);
}

// The fuzz target's seeds: one message of every kind (VELMORA_UPDATE_CORPUS=1
// rewrites them).
TEST_F(Walk, TheFuzzCorpusHoldsOneMessageOfEveryKind) {
    const std::string dir = std::string(VELMORA_SOURCE_DIR) + "/fuzz/corpus/record_walk";
    const char* update = std::getenv("VELMORA_UPDATE_CORPUS");
    if (update && std::string(update) == "1") std::filesystem::create_directories(dir);
    for (const Sample& s : SampleOfEveryKind()) {
        const std::string path = dir + "/" + s.name;
        // In update mode the file is written first and the comparison reads it back; otherwise the
        // stored file must already match the sample.
        if (update && std::string(update) == "1") testsupport::WriteBytes(path, s.bytes);
        EXPECT_EQ(testsupport::ReadBytes(path), s.bytes) << path;
    }
}

}  // namespace

namespace {

int Lines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A server that sends malformed messages by the thousand gets each kind of
// fault said once in full; the rest are counted and summed up in one line at
// most once a minute, and what is left is summed up as the program ends.
TEST_F(Walk, MalformedMessagesAreSaidOncePerFaultThenCountedAMinuteAtATime) {
    plat::UseVirtualClock(true);
    plat::SetVirtualClock(5000000);
    ResetRecordWalkFaults();
    SetRecordWalkLogging(true);
    const Bytes unknown = {0x07, 1, 2};
    const Bytes cut = {0x01, 7, 0, 5};
    const Bytes subCode = {69, 9, 0, 0};
    const Bytes good = Rec("own_vitals", {{"hp", 9}});
    auto walk = [](const Bytes& b, int times) {
        for (int i = 0; i < times; ++i) WalkServerRecords(b.data(), static_cast<u32>(b.size()));
    };

    ::testing::internal::CaptureStderr();
    // The first message of each fault is printed, which leaves 999 unknown kinds, 499 cut records
    // and 9 sub-codes counted.
    walk(unknown, 1000);
    walk(cut, 500);
    walk(subCode, 10);
    // 59 s is still inside the minute, so the next unknown kind raises its count to 1,000 and
    // prints nothing.
    plat::AdvanceVirtualClock(59000);
    walk(unknown, 1);
    walk(good, 3);  // a sound message says nothing
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err, "\n"), 3) << err;
    EXPECT_EQ(Lines(err,
                    "velmora: server message: unknown record kind (record kind 7 at offset "
                    "0, 0 bytes needed, 3 left)"),
              1)
        << err;
    EXPECT_EQ(Lines(err, "velmora: server message: record cut short (record kind 1"), 1) << err;
    EXPECT_EQ(Lines(err, "velmora: server message: unknown guild sub-code"), 1) << err;

    // A minute after the last line the next message brings the summary
    // (before its own fault, which counts for the next minute).
    ::testing::internal::CaptureStderr();
    // 59,000 + 1,001 ms passes the 60 s. The cut message then brings the summary of 1,000 + 9 +
    // 499 = 1,508 and is itself the first of the next count.
    plat::AdvanceVirtualClock(1001);
    walk(cut, 1);
    walk(unknown, 100);  // counted for the next minute
    plat::AdvanceVirtualClock(30000);
    walk(unknown, 1);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "velmora: server messages: 1,508 more malformed in the last 60 s (unknown record "
              "kind 1,000, unknown guild sub-code 9, record cut short 499); the rest of each was "
              "dropped\n");

    // A sound message a minute later still brings the summary of what was
    // counted; the end of the program brings the rest at once.
    ::testing::internal::CaptureStderr();
    // The second 30 s step completes a minute since the summary. Counted by then are 100 + 1
    // unknown kinds and 1 cut record, together 102; the two cut messages walked after it stay
    // counted.
    plat::AdvanceVirtualClock(30000);
    walk(good, 1);
    walk(cut, 2);
    // With false the report keeps to the minute, so it adds no line here.
    ReportRecordWalkFaults(false);
    const std::string minute = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(minute, "\n"), 1) << minute;
    EXPECT_NE(minute.find(" 102 more malformed in the last 60 s (unknown record kind 101, record "
                          "cut short 1)"),
              std::string::npos)
        << minute;
    ::testing::internal::CaptureStderr();
    // With true the report does not wait for the minute. The clock has not moved since the last
    // summary, hence the 0 s, and the first call empties the counts, which keeps the second
    // silent.
    ReportRecordWalkFaults(true);
    ReportRecordWalkFaults(true);  // nothing more to say
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velmora: server messages: 2 more malformed in the last 0 s (record cut short 2); "
              "the rest of each was dropped\n");

    // The counts and the clock outlive this test, so both are put back for the tests that run
    // after it.
    ResetRecordWalkFaults();
    plat::UseVirtualClock(false);
}

}  // namespace
