#include <gtest/gtest.h>

#include <cstring>

#include "platform/text.h"

// Narrow literals are compiled to CP949, so Korean text in the sources is
// the system's Wansung bytes.
TEST(Charset, KoreanLiteralIsWansung) {
    const char* s = "벨모라";
    ASSERT_EQ(std::strlen(s), 6u);
    EXPECT_EQ(std::memcmp(s, "\xBA\xA7\xB8\xF0\xB6\xF3", 6), 0);
}

TEST(Charset, ConvertsBothWays) {
    struct Case {
        const char* cp949;
        const char8_t* utf8;
    } cases[] = {
        {"테스트;127.0.0.1", u8"테스트;127.0.0.1"},
        {"abc", u8"abc"},
        {"", u8""},
        {"이니셜 라이징 끝", u8"이니셜 라이징 끝"},
    };
    for (const Case& c : cases) {
        std::string u = reinterpret_cast<const char*>(c.utf8);
        EXPECT_EQ(plat::Cp949ToUtf8(c.cp949), u);
        EXPECT_EQ(plat::Utf8ToCp949(u), c.cp949);
    }
}

TEST(Charset, InvalidBytesBecomeQuestionMarks) {
    // A lone lead byte at the end and an invalid trail byte.
    EXPECT_EQ(plat::Cp949ToUtf8("a\xB0"), "a?");
    EXPECT_EQ(plat::Utf8ToCp949("\xFF"
                                "b"),
              "?b");
}
