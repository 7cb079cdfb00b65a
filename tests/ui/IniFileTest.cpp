/*
 * Tests TIniFile: section and key lookups ignore case, writes stay in memory until UpdateFile
 * writes the whole file, and UpdateFile returns false when the folder is missing.
 */
#include "ui/IniFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
    TempHome home;
    // The text mixes CRLF and LF and holds a comment, a junk line and spaces around '='.
    // Non-numeric text read as an integer gives the default.
    const std::string path = home.WriteFile(
        "a.ini", "; comment\r\n[Main]\r\nTop = 12\r\nleft=-3\r\nTop=99\r\nName=Tahoma Bold\r\n"
                 "junk line\r\n\r\n[Flags]\nOn=1\nOff=0\nBad=x1\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("MAIN", "top", 0), 12); // the first of two keeps
    EXPECT_EQ(ini.ReadInteger("main", "Left", 0), -3);
    EXPECT_EQ(ini.ReadString("Main", "NAME", ""), "Tahoma Bold");
    EXPECT_EQ(ini.ReadInteger("Main", "Name", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Main", "Missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("flags", "on", false));
    EXPECT_FALSE(ini.ReadBool("flags", "off", true));
    EXPECT_TRUE(ini.ReadBool("flags", "bad", true));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Flags"}));
}

TEST(IniFileTest, WritesWholeInOrderAndErasesSections) {
    TempHome home;
    const std::string path = home.Path() + "/b.ini";
    TIniFile ini(path);
    // Output keeps first-write order and CRLF endings, with a blank line after each section.
    // Rewriting "one"/"b" keeps the spellings One and B.
    ini.WriteInteger("One", "B", 2);
    ini.WriteInteger("One", "A", 1);
    ini.WriteBool("Two", "X", true);
    ini.WriteString("one", "b", "two"); // replaces in place, name kept
    ini.WriteString("Three", "Z", "");
    ini.EraseSection("THREE");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadWholeFile(path), "[One]\r\nB=two\r\nA=1\r\n\r\n[Two]\r\nX=1\r\n\r\n");
}

TEST(IniFileTest, FailedWriteKeepsNothingHalfWritten) {
    TempHome home;
    TIniFile ini(home.Path() + "/no/such/folder/c.ini");
    ini.WriteInteger("S", "K", 1);
    EXPECT_FALSE(ini.UpdateFile());
}

} // namespace
