/*
 * Checks the exact bytes that two AppendCheckLog calls leave in check.txt.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "tests/support/support.h"

TEST(CheckLog, LinesAreWrittenByteForByte) {
    std::string kit = testsupport::CopyDatakit();
    testsupport::UseSettingsOf(kit);
    AppendCheckLog("이니셜 라이징 끝", 0);
    // 65537 is 65536 + 1, and the line is expected to begin with a lone '1'.
    AppendCheckLog("x", 65537);
    std::vector<u8> want = {0x30};
    std::string text = "이니셜 라이징 끝";
    want.insert(want.end(), text.begin(), text.end());
    want.insert(want.end(), {0x0D, 0x0A, 0x0D, '1', 'x', 0x0D, 0x0A, 0x0D});
    EXPECT_EQ(testsupport::ReadBytes(kit + "/check.txt"), want);
}
