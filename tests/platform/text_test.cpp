// Case folding leaves multi-byte characters alone; DOS names become UTF-8.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Text, LowerCaseTouchesAsciiOnly) {
  EXPECT_EQ(LowerCase("Word\\DOC.Xml"), "word\\doc.xml");
  EXPECT_EQ(LowerCase("\xC3\x84rger"), "\xC3\x84rger");  // Ä stays as it is
  EXPECT_TRUE(SameTextIgnoringCase("ReadMe.TXT", "readme.txt"));
  EXPECT_FALSE(SameTextIgnoringCase("readme.txt", "readme.tx"));
}

// Texts are compared eight bytes at a time: every byte value against every other candidate at
// every place of texts shorter and longer than a word must give what LowerCase gives.
TEST(Text, SameTextIgnoringCaseAgreesWithLowerCaseEverywhere) {
  const char probes[] = {'a', 'A', 'z', 'Z', '@', '[', '`', '{', '\xC1', '\xE1', '\0'};
  for (std::size_t length = 1; length <= 19; ++length) {
    for (std::size_t place = 0; place < length; ++place) {
      for (const char probe : probes) {
        std::string a(length, 'Q');
        a[place] = probe;
        for (int c = 0; c < 256; ++c) {
          std::string b(length, 'q');
          b[place] = static_cast<char>(c);
          ASSERT_EQ(SameTextIgnoringCase(a, b), LowerCase(a) == LowerCase(b))
              << length << " " << place << " " << c;
        }
      }
    }
  }
}

TEST(Text, Cp437NamesBecomeUtf8) {
  EXPECT_EQ(Cp437ToUtf8("M\x81ller.txt"), "M\xC3\xBCller.txt");
  EXPECT_EQ(Cp437ToUtf8("\xE1"), "\xC3\x9F");
  EXPECT_EQ(Cp437ToUtf8("plain"), "plain");
}

TEST(Text, WholeNumbers) {
  std::int64_t v = -1;
  EXPECT_TRUE(ParseBoundedWhole("0", 10, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(ParseBoundedWhole("1048576", 1048576, v));
  EXPECT_EQ(v, 1048576);
  EXPECT_FALSE(ParseBoundedWhole("1048577", 1048576, v));
  EXPECT_FALSE(ParseBoundedWhole("99999999999999999999999999", INT64_MAX / 10, v));
  for (const char* bad : {"", "-1", "+2", "1.5", " 3", "x"})
    EXPECT_FALSE(ParseBoundedWhole(bad, 100, v)) << bad;
}

TEST(Text, ShownNamesEscapeControlBytesOnly) {
  struct Case {
    std::string name;
    std::string shown;
  };
  for (const Case& c : {Case{"plain/name é.xml", "plain/name é.xml"},
                        Case{"..\x1b]0;title\x07.txt", "..^[]0;title^G.txt"},
                        Case{std::string("cut\0here", 8), "cut^@here"},
                        Case{"tab\tnew\nline\r\x7f", "tab^Inew^Jline^M^?"}}) {
    EXPECT_EQ(ShownName(c.name), c.shown);
  }
}

}  // namespace
}  // namespace platform
