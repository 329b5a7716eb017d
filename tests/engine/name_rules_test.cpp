// Name splitting and spec folding, as tables of one-line cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/unz/entry_name.h"
#include "engine/unz/spec_matcher.h"

namespace {

// Checks how entry names are split into folders and a file, and how specifications are matched
// against names. The split cases compare one string: each folder is followed by '|' and the file
// comes last, so "a/b\c.txt" must give "a|b|c.txt", which checks folder order and file together.
// The matcher cases start with single examples and end with a sweep that compares the matcher with
// a plain bytewise fold.
std::string Joined(const unz::SplitName& s) {
  std::string out;
  for (std::string_view f : s.folders) out.append(f).append("|");
  return out.append(s.file);
}

TEST(EntryNameRules, SplitsAndRefuses) {
  using unz::NameVerdict;
  struct Case {
    // A std::string, not a char pointer, so that the case with an embedded NUL keeps all three of
    // its bytes.
    std::string name;
    NameVerdict verdict;
    std::string joined;
  } cases[] = {
      {"a.txt", NameVerdict::kOk, "a.txt"},   {"a/b\\c.txt", NameVerdict::kOk, "a|b|c.txt"},
      {"a//./b", NameVerdict::kOk, "a|b"},    {"..a/b..", NameVerdict::kOk, "..a|b.."},
      {"dir/", NameVerdict::kFolderOnly, ""}, {"dir\\", NameVerdict::kFolderOnly, ""},
      {"", NameVerdict::kFolderOnly, ""},     {"a/.", NameVerdict::kFolderOnly, ""},
      {"..", NameVerdict::kUnsafe, ""},       {"a/../b", NameVerdict::kUnsafe, ""},
      {"/abs", NameVerdict::kUnsafe, ""},     {"\\abs", NameVerdict::kUnsafe, ""},
      {"c:x", NameVerdict::kUnsafe, ""},      {"Z:\\x", NameVerdict::kUnsafe, ""},
      {"1:x", NameVerdict::kOk, "1:x"},       {std::string("a\0b", 3), NameVerdict::kUnsafe, ""},
  };
  for (const Case& c : cases) {
    unz::SplitName split;
    EXPECT_EQ(unz::SplitEntryName(c.name, split), c.verdict) << c.name;
    // Only accepted names have their parts compared; the empty text in the other rows is a filler
    // that is not checked.
    if (c.verdict == NameVerdict::kOk) {
      EXPECT_EQ(Joined(split), c.joined) << c.name;
    }
  }
}

TEST(SpecMatcherRules, FoldsCaseAndSlashesOnly) {
  unz::SpecMatcher m({"Word\\Document.XML", "ÄB.txt"});
  EXPECT_TRUE(m.Matches("word/document.xml"));
  EXPECT_TRUE(m.Matches("WORD\\DOCUMENT.XML"));
  EXPECT_FALSE(m.Matches("word/document.xm"));
  EXPECT_FALSE(m.Matches("xword/document.xml"));
  EXPECT_TRUE(m.Matches("Äb.TXT"));  // ASCII letters fold, other bytes compare exactly
  EXPECT_FALSE(m.Matches("äb.txt"));
  // No specifications at all means everything matches. "*.*" means the same only in first place:
  // after "x" it does not.
  EXPECT_TRUE(unz::SpecMatcher({}).MatchesAll());
  EXPECT_TRUE(unz::SpecMatcher({"*.*", "x"}).MatchesAll());
  EXPECT_FALSE(unz::SpecMatcher({"x", "*.*"}).MatchesAll());
}

// Names are folded eight bytes at a time: every byte value, at every place of names shorter
// and longer than a word, must fold as one byte at a time would, through the direct comparison
// (a few specifications) and through the hash set (many).
TEST(SpecMatcherRules, EveryByteFoldsAtEveryPlace) {
  auto fold = [](unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
    return c == '\\' ? static_cast<unsigned char>('/') : c;
  };
  // Bytes where folding a whole word could slip: '@' and '[' stand just outside A-Z, '`' and '{'
  // just outside a-z, and 0xC1 and 0xDC are 'A' and '\' with the top bit set, which must not fold.
  const unsigned char spec_bytes[] = {'a', 'Z', '/', '\\', 0xC1, 0xDC, '@', '[', '`', '{', 0};
  // Up to 19 bytes covers names below one word, exact words, and two words with three bytes left
  // over.
  for (std::size_t length = 1; length <= 19; ++length) {
    for (std::size_t place = 0; place < length; ++place) {
      for (unsigned char s : spec_bytes) {
        std::string spec(length, 'q');
        spec[place] = static_cast<char>(s);
        std::vector<std::string> many = {spec};
        // The fillers are all longer than the name, so they raise the list to ten specifications
        // without ever matching.
        for (std::size_t k = 1; k <= 9; ++k) many.push_back(std::string(length + k, 'q'));
        const unz::SpecMatcher few_specs({spec});
        const unz::SpecMatcher many_specs(many);
        for (int c = 0; c < 256; ++c) {
          std::string name = spec;
          name[place] = static_cast<char>(c);
          // Name and specification differ at most in this byte, so they match exactly when its two
          // folded values agree: 'z' matches 'Z', but 'A' does not match 0xC1.
          const bool expected = fold(static_cast<unsigned char>(c)) == fold(s);
          ASSERT_EQ(few_specs.Matches(name), expected) << length << " " << place << " " << c;
          ASSERT_EQ(many_specs.Matches(name), expected) << length << " " << place << " " << c;
        }
      }
    }
  }
}

}  // namespace
