/*
 * Opens files by names with backslashes, in another case or in CP949, and checks which file on
 * disk is found. The fixture gives each file its own contents, so the text read back tells which
 * one was opened.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/support.h"

namespace {

// Keeps the name in UTF-8, as it stands on disk; the plain literals passed to plat are CP949.
std::string U(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::TempDir();
        std::filesystem::create_directories(dir_ + "/Map");
        std::filesystem::create_directories(dir_ + "/audio");
        testsupport::WriteBytes(dir_ + "/Map/" + U(u8"벨모라.lmf"), "utf8");
        testsupport::WriteBytes(dir_ + "/Item.Iif", "item");
        // A file whose name on disk is raw CP949 bytes.
        testsupport::WriteBytes(dir_ + "/audio/" + std::string("\xB0\xA1.wav"), "raw");
    }
    std::string dir_;
};

TEST_F(FilesTest, BackslashPathsOpen) {
    std::string got;
    ASSERT_TRUE(plat::ReadWholeFile(dir_ + "\\Item.Iif", &got));
    EXPECT_EQ(got, "item");
}

// In the second path the folder differs in case too, \map for Map, so matching the last part alone
// would not do.
TEST_F(FilesTest, NamesMatchCaseInsensitively) {
    std::string got;
    ASSERT_TRUE(plat::ReadWholeFile(dir_ + "\\ITEM.IIF", &got));
    EXPECT_EQ(got, "item");
    ASSERT_TRUE(plat::ReadWholeFile(dir_ + "\\map\\벨모라.LMF", &got));
    EXPECT_EQ(got, "utf8");
}

TEST_F(FilesTest, Cp949NameFindsUtf8FileThenRawBytes) {
    std::string got;
    ASSERT_TRUE(plat::ReadWholeFile(dir_ + "\\Map\\벨모라.lmf", &got));
    EXPECT_EQ(got, "utf8");
    // "가" in CP949 is B0 A1; no UTF-8 file of that name exists, the raw one does.
    ASSERT_TRUE(plat::ReadWholeFile(dir_ + "\\audio\\가.wav", &got));
    EXPECT_EQ(got, "raw");
}

TEST_F(FilesTest, NewFilesAreCreatedWithUtf8Names) {
    std::FILE* f = plat::OpenFile(dir_ + "\\새파일.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Asked of the file system directly with the UTF-8 name, because plat::FileExists would also
    // find a file stored under raw CP949 bytes.
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + U(u8"새파일.txt")));
    EXPECT_TRUE(plat::FileExists(dir_ + "\\새파일.txt"));
    EXPECT_TRUE(plat::DeleteFile(dir_ + "\\새파일.txt"));
    EXPECT_FALSE(plat::FileExists(dir_ + "\\새파일.txt"));
}

TEST_F(FilesTest, MissingFilesFailCleanly) {
    std::string got;
    EXPECT_FALSE(plat::ReadWholeFile(dir_ + "\\nothing\\here.dat", &got));
    EXPECT_EQ(plat::OpenFile(dir_ + "\\none.dat", "rb"), nullptr);
    EXPECT_FALSE(plat::FileExists(dir_ + "\\Map"));  // a folder is no file
}

}  // namespace
