// Extraction through the exec entry: methods, descriptors, selection, folders, overwriting,
// test runs, times and the callbacks the controller counts on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"

namespace engine_test {
namespace {

using test_support::ZipBytes;
using test_support::ZipEntrySpec;

// Byte i is a character of an eleven-character cycle, shifted up by 0, 1 or 2, and the shift
// changes after 997 bytes. At i = 997 the cycle gives 'h' (997 % 11 = 7) and the shift 1 makes it
// 'i'. The bytes depend on position alone, so equal sizes give equal content and a misplaced block
// tends to show.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    s[i] = static_cast<char>("abcdefghij\n"[i % 11] + (i / 997) % 3);
  return s;
}

TEST(EngineExtract, StoredAndDeflatedWithAndWithoutDescriptors) {
  struct Case {
    std::uint16_t method;
    bool descriptor;
    std::size_t size;
  } cases[] = {{0, false, 0},  {0, false, 1000},  {8, false, 0},        {8, false, 5000},
               {0, true, 777}, {8, true, 123456}, {8, false, 3u << 20}, {0, false, 9u << 20}};
  std::vector<ZipEntrySpec> entries;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The index in the name (f0.bin to f7.bin) gives each case its own output file, so a later
    // case can't overwrite what an earlier one left to compare.
    ZipEntrySpec e = Entry(std::string("f").append(std::to_string(i)).append(".bin"),
                           Pattern(cases[i].size), cases[i].method);
    e.data_descriptor = cases[i].descriptor;
    entries.push_back(e);
  }
  EngineHarness h;
  // The two empty entries count towards the result like the others.
  EXPECT_EQ(h.Run(ZipBytes(entries)), static_cast<int32_t>(entries.size()));
  for (const ZipEntrySpec& e : entries) EXPECT_EQ(h.Out(e.name), e.data) << e.name;
  EXPECT_TRUE(h.Messages(true).empty());
}

TEST(EngineExtract, LargeEntryStreamsBeyondTheWholeEntryLimit) {
  // 20u << 20 is 20,971,520 bytes, over twice the largest entry in the test above. The size has to
  // stay above the limit the test is named for, or this repeats that test.
  const std::string data = Pattern(20u << 20);
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({Entry("big.txt", data)})), 1);
  EXPECT_EQ(h.Out("big.txt"), data);
  EXPECT_TRUE(h.Messages(true).empty());
}

TEST(EngineExtract, CallbacksCountFilesAndBytes) {
  EngineHarness h;
  // The folder entry "d/" is in neither the result nor the totals: two files, and 5 + 4000 = 4005
  // bytes.
  ASSERT_EQ(
      h.Run(ZipBytes({Entry("a.txt", "hello"), Entry("d/", ""), Entry("b.txt", Pattern(4000), 0)})),
      2);
  ASSERT_FALSE(h.records.empty());
  EXPECT_EQ(h.records.front().action, kUnzActionTotalFiles);
  EXPECT_EQ(h.records.front().size, 2u);
  ASSERT_EQ(h.Of(kUnzActionTotalSize).size(), 1u);
  EXPECT_EQ(h.Of(kUnzActionTotalSize)[0].size, 4005u);
  auto new_files = h.Of(kUnzActionNewFile);
  ASSERT_EQ(new_files.size(), 2u);
  EXPECT_EQ(new_files[0].text, "a.txt");
  EXPECT_EQ(new_files[0].size, 5u);
  EXPECT_EQ(new_files[1].text, "b.txt");
  // Progress records carry the bytes done since the last one, not a running total, so their sizes
  // must add up to the announced 4005.
  std::uint64_t progress = 0;
  for (const Recorded& r : h.Of(kUnzActionProgress)) progress += r.size;
  EXPECT_EQ(progress, 4005u);
  EXPECT_EQ(h.records.back().action, kUnzActionEndOfBatch);
}

// The same archive sits behind 3000 foreign bytes twice, with its stored offsets counted once from
// the archive's own start and once from the start of the file. The reader has to tell the two
// apart, since adding 3000 in both cases would miss the headers in one of them.
TEST(EngineExtract, ArchiveAfterAPrefixIsReadAtTheShiftedOffsets) {
  for (bool offsets_include_prefix : {false, true}) {
    test_support::ZipBuildOptions options;
    options.prefix = std::string(3000, 'S');
    options.offsets_include_prefix = offsets_include_prefix;
    EngineHarness h;
    EXPECT_EQ(h.Run(ZipBytes({Entry("a.txt", "one"), Entry("b.txt", "two", 0)}, options)), 2);
    EXPECT_EQ(h.Out("a.txt"), "one");
    EXPECT_EQ(h.Out("b.txt"), "two");
  }
}

TEST(EngineExtract, SpecsMatchWholeNamesIgnoringCaseAndSlashKind) {
  const std::vector<ZipEntrySpec> entries = {
      Entry("Word/Document.xml", "doc"), Entry("word\\_rels\\document.xml.rels", "rels"),
      Entry("word/other.xml", "other"), Entry("document.xml", "root")};
  struct Case {
    std::vector<std::string> specs;
    // ListTree's paths are compared in order, so these lists follow byte order: capital 'W' before
    // 'd' before 'w'. They keep the entry's own letter case, not the spec's, with backslashes
    // turned into slashes.
    std::vector<std::string> expected;  // files below out/, sorted
  } cases[] = {
      {{"word\\document.xml"}, {"Word/Document.xml"}},
      {{"WORD/_RELS/DOCUMENT.XML.RELS"}, {"word/_rels/document.xml.rels"}},
      {{"word/document.xml", "word\\document.xml", "WORD\\DOCUMENT.XML"}, {"Word/Document.xml"}},
      {{"*.*", "nothing"},
       {"Word/Document.xml", "document.xml", "word/_rels/document.xml.rels", "word/other.xml"}},
      {{}, {"Word/Document.xml", "document.xml", "word/_rels/document.xml.rels", "word/other.xml"}},
      {{"word/*.xml"}, {}},
      {{"document"}, {}},
      {{"ocument.xml"}, {}},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.specs = c.specs;
    EXPECT_EQ(h.Run(ZipBytes(entries)), static_cast<int32_t>(c.expected.size()));
    std::vector<std::string> got;
    for (const auto& [path, data] : test_support::ListTree(h.base_dir)) got.push_back(path);
    EXPECT_EQ(got, c.expected) << (c.specs.empty() ? "(none)" : c.specs[0]);
  }
}

// Two equal specs and two entries that differ in case could pair up four ways, yet each entry is
// handled once. The content isn't checked, because whether the second replaces the first depends
// on the file system's treatment of case.
TEST(EngineExtract, DuplicateEntryNamesAreEachProcessed) {
  EngineHarness h;
  h.specs = {"a.txt", "a.txt"};
  EXPECT_EQ(h.Run(ZipBytes({Entry("a.txt", "first"), Entry("A.TXT", "second")})), 2);
  EXPECT_EQ(h.Of(kUnzActionNewFile).size(), 2u);
}

TEST(EngineExtract, DirectoriesFlagKeepsOrDropsStoredFolders) {
  const std::string archive =
      ZipBytes({Entry("x/y/z.txt", "deep"), Entry("p\\q.txt", "back"), Entry("top.txt", "t")});
  EngineHarness with;
  EXPECT_EQ(with.Run(archive), 3);
  EXPECT_EQ(with.Out("x/y/z.txt"), "deep");
  EXPECT_EQ(with.Out("p/q.txt"), "back");
  EXPECT_EQ(with.Out("top.txt"), "t");

  // With the flag off, what follows the last slash of either kind is the file name, and the folder
  // x isn't even created.
  EngineHarness without;
  without.directories = false;
  EXPECT_EQ(without.Run(archive), 3);
  EXPECT_EQ(without.Out("z.txt"), "deep");
  EXPECT_EQ(without.Out("q.txt"), "back");
  EXPECT_FALSE(without.OutExists("x"));
}

TEST(EngineExtract, OverwriteFlagReplacesOrKeepsExistingFiles) {
  const std::string archive = ZipBytes({Entry("a.txt", "new content")});
  EngineHarness keep;
  keep.overwrite = false;
  test_support::WriteFileBytes(keep.folder.Sub("out/a.txt"), "old");
  // A file that is kept lowers the result to 0 but is no fault: its message has code 0, while the
  // skipped record carries a nonzero code.
  EXPECT_EQ(keep.Run(archive), 0);
  EXPECT_EQ(keep.Out("a.txt"), "old");
  EXPECT_TRUE(keep.HasMessage(0, "a.txt"));
  ASSERT_EQ(keep.Of(kUnzActionSkipped).size(), 1u);
  EXPECT_NE(keep.Of(kUnzActionSkipped)[0].code, 0);
  EXPECT_TRUE(keep.Messages(true).empty());

  EngineHarness replace;
  // The old text is longer than the 11 new bytes, so a file that was overwritten without being
  // truncated would show a leftover tail.
  test_support::WriteFileBytes(replace.folder.Sub("out/a.txt"),
                               "old and longer than the new one, surely");
  EXPECT_EQ(replace.Run(archive), 1);
  EXPECT_EQ(replace.Out("a.txt"), "new content");
}

TEST(EngineExtract, TestFlagChecksWithoutWriting) {
  ZipEntrySpec bad = Entry("bad.txt", "payload");
  bad.stored_crc = 0x12345678;
  EngineHarness h;
  h.test = true;
  // The entry with the wrong checksum still counts, so a result of 2 doesn't mean both were good;
  // the fault shows in the messages alone.
  EXPECT_EQ(h.Run(ZipBytes({Entry("good.txt", Pattern(10000)), bad})), 2);
  EXPECT_TRUE(test_support::ListTree(h.base_dir).empty());
  EXPECT_TRUE(h.HasMessage(unz::kErrCrc, "bad.txt"));
  EXPECT_EQ(h.Messages(true).size(), 1u);
}

TEST(EngineExtract, NoBaseFolderMeansTheCurrentFolder) {
  EngineHarness h;
  h.use_base_dir = false;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(h.base_dir);
  const int32_t count = h.Run(ZipBytes({Entry("here.txt", "x")}));
  // The current folder belongs to the whole process, so it is put back before anything is checked;
  // otherwise later tests would run in this one's folder.
  std::filesystem::current_path(saved);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(h.Out("here.txt"), "x");
}

TEST(EngineExtract, FileTimeComesFromTheDosDateAndTime) {
  ZipEntrySpec e = Entry("t.txt", "x");
  // The date fills the high 16 bits (years since 1980, month, day) and the time the low 16 (hour,
  // minute, seconds halved). Here that is 0x526E and 0x53CA. Seconds are stored in steps of two,
  // so the expected value must be even.
  e.dos_date_time = (static_cast<std::uint32_t>((2021 - 1980) << 9 | 3 << 5 | 14) << 16) |
                    (10u << 11 | 30u << 5 | 20u / 2);
  EngineHarness h;
  ASSERT_EQ(h.Run(ZipBytes({e})), 1);
  struct stat st {};
  ASSERT_EQ(stat(h.folder.Sub("out/t.txt").c_str(), &st), 0);
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  // A DOS time has no time zone and is taken as local time, so reading it back as UTC would fail
  // on machines set to another zone.
  localtime_r(&t, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 2021);
  EXPECT_EQ(tm.tm_mon + 1, 3);
  EXPECT_EQ(tm.tm_mday, 14);
  EXPECT_EQ(tm.tm_hour, 10);
  EXPECT_EQ(tm.tm_min, 30);
  EXPECT_EQ(tm.tm_sec, 20);
}

TEST(EngineExtract, UnsupportedMethodIsReportedAndSkipped) {
  // PPMd and implode have no decoder here.
  for (const int method : {98, 6}) {
    SCOPED_TRACE(method);
    ZipEntrySpec odd = Entry("odd.bin", "whatever", 0);
    odd.stored_method = static_cast<std::uint16_t>(method);
    EngineHarness h;
    // Unlike an entry with a bad checksum, a skipped one is left out of the result, and the entry
    // after it is still extracted.
    EXPECT_EQ(h.Run(ZipBytes({odd, Entry("fine.txt", "ok")})), 1);
    EXPECT_TRUE(h.HasMessage(unz::kErrMethod, "odd.bin"));
    auto skipped = h.Of(kUnzActionSkipped);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].text, "odd.bin");
    EXPECT_EQ(skipped[0].code, unz::kErrMethod);
    EXPECT_FALSE(h.OutExists("odd.bin"));
    EXPECT_EQ(h.Out("fine.txt"), "ok");
  }
}

TEST(EngineExtract, MissingOrForeignArchiveIsReportedWithoutEntries) {
  EngineHarness missing;
  missing.archive_path = missing.folder.Sub("nope.zip");
  // RunAgain writes no archive first, so the path really names no file. The run still ends with
  // the end-of-batch record.
  EXPECT_EQ(missing.RunAgain(), 0);
  EXPECT_TRUE(missing.HasMessage(unz::kErrArchiveOpen, "nope.zip"));
  EXPECT_EQ(missing.records.back().action, kUnzActionEndOfBatch);

  EngineHarness foreign;
  EXPECT_EQ(foreign.Run("this is not an archive at all, just some text"), 0);
  EXPECT_TRUE(foreign.HasMessage(unz::kErrNotArchive, "archive.zip"));
}

TEST(EngineExtract, DamagedDirectoryKeepsListedEntriesAndRecoversTheRest) {
  test_support::BuiltZip built = test_support::BuildZip(
      {Entry("a.txt", "one"), Entry("b.txt", "two"), Entry("c.txt", "three", 0)});
  // This overwrites the signature of the second directory header, so the directory can be read for
  // a.txt alone. The other two must come from their local headers, without a.txt being extracted
  // twice.
  test_support::PutLe32(built.bytes, built.central_header_offsets[1], 0x11111111);
  EngineHarness h;
  EXPECT_EQ(h.Run(built.bytes), 3);
  EXPECT_EQ(h.Out("a.txt"), "one");
  EXPECT_EQ(h.Out("b.txt"), "two");
  EXPECT_EQ(h.Out("c.txt"), "three");
  EXPECT_TRUE(h.HasMessage(unz::kErrDirectory, "1 entries"));
  EXPECT_TRUE(h.HasMessage(unz::kErrDirectory, "2 entries recovered"));
}

TEST(EngineExtract, ArchiveWithoutDirectoryIsExtractedFromLocalHeaders) {
  ZipEntrySpec described = Entry("word/document.xml", std::string(5000, 'w'));
  // A data descriptor puts sizes and checksum behind the data, so with the directory gone the end
  // of this entry has to be found from the deflate stream itself.
  described.data_descriptor = true;
  const std::vector<ZipEntrySpec> entries = {Entry("a.txt", "alpha"), described,
                                             Entry("s.bin", "stored", 0)};
  test_support::BuiltZip built = test_support::BuildZip(entries);
  // Cut the file where the directory begins: no directory, no end record.
  EngineHarness h;
  h.specs = {"word\\document.xml", "s.bin"};
  // Specs still apply to recovered entries: three are recovered, as the message below says, but
  // two are selected and counted.
  EXPECT_EQ(h.Run(built.bytes.substr(0, built.central_directory_offset)), 2);
  EXPECT_EQ(h.Out("word/document.xml"), described.data);
  EXPECT_EQ(h.Out("s.bin"), "stored");
  EXPECT_FALSE(h.OutExists("a.txt"));
  EXPECT_TRUE(h.HasMessage(unz::kErrDirectory, "3 entries recovered"));
}

TEST(EngineExtract, CutArchiveWithoutDirectoryKeepsTheDecodablePrefix) {
  std::string data;
  std::uint32_t seed = 12345;
  // The fixed seed gives the same rows on each run, and the changing numbers keep the compressed
  // stream long enough for a cut in its middle to leave plenty to decode.
  while (data.size() < 100000) {
    seed = seed * 1103515245u + 12345u;
    data += "row " + std::to_string(seed >> 8) + "\n";
  }
  test_support::BuiltZip built =
      test_support::BuildZip({Entry("first.txt", "whole"), Entry("cut.txt", data)});
  // The cut falls halfway between the second local header and the directory: with those at 100 and
  // 40100 it would be at 20100. It takes away the end of cut.txt and the whole directory.
  const std::size_t cut = built.local_header_offsets[1] +
                          (built.central_directory_offset - built.local_header_offsets[1]) / 2;
  EngineHarness h;
  EXPECT_EQ(h.Run(built.bytes.substr(0, cut)), 2);
  EXPECT_EQ(h.Out("first.txt"), "whole");
  const std::string out = h.Out("cut.txt");
  // About half the stream is left, so a quarter of the text is a cautious lower bound. It also
  // keeps the prefix comparison below from passing on an empty file.
  EXPECT_GT(out.size(), data.size() / 4);
  EXPECT_EQ(out, data.substr(0, out.size()));
  EXPECT_TRUE(h.HasMessage(unz::kErrCutOff, "cut.txt"));
}

TEST(EngineExtract, Zip64EndRecordLocatesTheDirectory) {
  for (std::size_t prefix : {std::size_t{0}, std::size_t{777}}) {
    test_support::ZipBuildOptions options;
    options.prefix = std::string(prefix, 'P');
    const auto built =
        test_support::BuildZip({Entry("a.txt", "one"), Entry("b/c.txt", "two", 0)}, options);
    // Both forms of the end record must lead to the same directory, with and without 777 bytes in
    // front, and without any fault being reported.
    for (bool saturated : {true, false}) {
      EngineHarness h;
      EXPECT_EQ(h.Run(test_support::WithZip64EndRecord(built, prefix, saturated)), 2)
          << prefix << " " << saturated;
      EXPECT_EQ(h.Out("a.txt"), "one");
      EXPECT_EQ(h.Out("b/c.txt"), "two");
      EXPECT_TRUE(h.Messages(true).empty());
    }
  }
}

TEST(EngineExtract, Zip64ExtraFieldGivesTheSize) {
  ZipEntrySpec e = Entry("z.txt", "sixty-four");
  e.stored_uncompressed_size = 0xFFFFFFFFu;
  // Little-endian fields: id 1, length 8, then the 64-bit size 10, the length of "sixty-four". The
  // explicit lengths are needed because the literals hold zero bytes, at which a plain string
  // would end.
  e.extra = std::string("\x01\x00\x08\x00", 4) + std::string("\x0A\0\0\0\0\0\0\0", 8);
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({e})), 1);
  EXPECT_EQ(h.Out("z.txt"), "sixty-four");
  EXPECT_TRUE(h.Messages(true).empty());
  ASSERT_EQ(h.Of(kUnzActionNewFile).size(), 1u);
  // The announced size is the 10 from the extra field, not the 0xFFFFFFFF in the 32-bit field,
  // which merely says to look there.
  EXPECT_EQ(h.Of(kUnzActionNewFile)[0].size, 10u);
}

TEST(EngineExtract, DosNamesAreMatchedAndWrittenAsUtf8) {
  // The literals are split because a hex escape takes in all hex digits that follow, so the 'e'
  // would become part of it.
  ZipEntrySpec dos = Entry(
      "Gr\x81\xE1"
      "e.txt",
      "hello");  // code page 437: u-umlaut, sharp s
  dos.host_system = 0;
  ZipEntrySpec unix_name = Entry(
      "Gr\xC3\xBC\xC3\x9F"
      "e2.txt",
      "utf8");
  ZipEntrySpec flagged = Entry(
      "Gr\xC3\xBC\xC3\x9F"
      "e3.txt",
      "flagged");
  // Host 0 alone would have the name read as code page 437, as for the first entry; the UTF-8 flag
  // has to win over it.
  flagged.host_system = 0;
  flagged.utf8_name = true;
  EngineHarness h;
  // The specs are UTF-8 and differ from the names in the case of ASCII letters alone; the umlaut
  // is lower case on both sides, so folding it isn't covered here.
  h.specs = {
      "GR\xC3\xBC\xC3\x9F"
      "E.TXT",
      "gr\xC3\xBC\xC3\x9F"
      "e2.txt",
      "gr\xC3\xBC\xC3\x9F"
      "e3.txt"};
  EXPECT_EQ(h.Run(ZipBytes({dos, unix_name, flagged})), 3);
  EXPECT_EQ(h.Out("Gr\xC3\xBC\xC3\x9F"
                  "e.txt"),
            "hello");
  EXPECT_EQ(h.Out("Gr\xC3\xBC\xC3\x9F"
                  "e2.txt"),
            "utf8");
  EXPECT_EQ(h.Out("Gr\xC3\xBC\xC3\x9F"
                  "e3.txt"),
            "flagged");
}

}  // namespace
}  // namespace engine_test
