// The message table's exact texts and the formatter.
#include "archive/messages.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Pins the message table row by row and checks how placeholders are filled. The first test
// compares each listed number with its exact text, then checks the row count and that no number
// repeats, so a change to the table needs the same change here. The other tests go through
// FormatMessage, which starts from a number, and FormatText, which takes the pattern itself.
TEST(Messages, EveryNumberHasItsExactText) {
  const std::vector<std::pair<int, std::string>> expected = {
      {10101, "Fatal Error in ZipEngine.DLL: abort exception"},
      {10102, "Error - no zip file specified!"},
      {10103, "Requested memory not available"},
      {10201, "Seek error reading Zip archive!"},
      {10202, "Unknown error in List() function\n"},
      {10203, "Warning - Error in zip structure!"},
      {10204, "Warning - Garbage at the end of the zipfile!"},
      {10205, "Entries recovered from local headers: %d"},
      {10501, "Fatal Error in UnzEngine.DLL: abort exception"},
      {10502, "Warning - Unattended Extract: possible not all files extracted"},
      {10504, "Extract directory '%s' must exist"},
      {10505, "Cannot make the joined copy of the multi-disk set in %s: %s"},
      {10650, "Failed to load %s"},
      {10651, "Unable to load %s - It is old or corrupt"},
      {11001, "Input file does not exist"},
      {11002, "Zip file could not be opened"},
      {11003, "Not a valid drive: %s"},
      {11004, "Drive %s is NOT defined"},
      {11008, "Seek error in input file"},
      {11011, "Error while reading the End Of Central Directory"},
      {11013, "Error while reading a central header"},
      {11015, "A central header signature is wrong"},
      {11017, "Error while reading a central file name"},
      {11022, "Error while reading a file comment"},
      {11025, "Unattended disk spanning not implemented"},
      {11036, "This archive is not a valid Zip archive"},
      {11037, "This is the first disk in a backup set,\nplease insert the last disk of this set"},
      {11038, "This is the %dth disk in a backup set,\nplease insert the last disk of this set"},
      {11045, "This is the first file in a backup set,\nplease choose the last file of this set"},
  };
  for (const auto& [number, text] : expected)
    EXPECT_EQ(archive::MessageText(number), text) << number;
  // The loop above cannot notice a row it has no line for; the equal count catches one added to
  // the table alone.
  EXPECT_EQ(archive::MessageTable().size(), expected.size());
  std::set<int> numbers;
  // insert() gives false for a number already in the set, so two rows sharing a number fail here.
  for (const auto& row : archive::MessageTable()) EXPECT_TRUE(numbers.insert(row.number).second);
}

TEST(Messages, MissingNumberNamesItself) {
  EXPECT_EQ(archive::FormatMessage(12345),
            "The message table is probably not linked to the executable\nMissing String ID is: "
            "12345");
}

TEST(Messages, Formatting) {
  using archive::FormatText;
  EXPECT_EQ(archive::FormatMessage(10650, {std::string("libunzengine.so")}),
            "Failed to load libunzengine.so");
  // The "th" is fixed text in the message, so 3 gives "3th".
  EXPECT_EQ(archive::FormatMessage(11038, {3LL}),
            "This is the 3th disk in a backup set,\nplease insert the last disk of this set");
  EXPECT_EQ(FormatText("Please insert disk volume %.1d of %.1d", {2LL, 5LL}),
            "Please insert disk volume 2 of 5");
  EXPECT_EQ(FormatText("100%% of %s", {std::string("x")}), "100% of x");
  // A placeholder with no argument left becomes empty text; the blanks on both sides of %s stay,
  // giving two in a row.
  EXPECT_EQ(FormatText("a %s b %d", {}), "a  b ");
  EXPECT_EQ(FormatText("trailing %", {}), "trailing %");
  // An unknown letter after the percent sign stays as written, even with an argument waiting.
  EXPECT_EQ(FormatText("odd %q", {1LL}), "odd %q");
}

}  // namespace
