// The listing: end record search, its warnings and failures, damaged directories, names, and
// exactly what reaches the console and OnMessage in each case.
#include "archive/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/archive/archive_harness.h"
#include "zipformat/byte_source.h"

namespace archive_test {
namespace {

using test_support::BuildZip;
using test_support::ZipBuildOptions;
using test_support::ZipBytes;
using test_support::ZipEntrySpec;

const char kNotAZip[] = "This archive is not a valid Zip archive";
// Reaches OnMessage with number 0 but not the console, unlike the structure warning below, which
// goes to both. The expected console texts in the cases depend on that difference.
const char kGarbage[] = "Warning - Garbage at the end of the zipfile!";
const char kStructure[] = "Warning - Error in zip structure!";

// The notice that follows a lost or broken directory when local headers still describe entries.
std::string Recovered(int count) {
  // Counts only the entries the directory failed to give: when one of three central headers is
  // broken the count is 1, not 3.
  return "Entries recovered from local headers: " + std::to_string(count);
}
std::string NotAZipThenRecovered(int count) {
  return std::string(kNotAZip) + "\r\n" + Recovered(count) + "\r\n";
}

// With the data stored, the local parts of these entries would take 40, 48 and 335 bytes. The
// third header would then span bytes 88 to 122, which is why cuts at 100 or 120 bytes leave two
// entries to recover.
std::vector<ZipEntrySpec> ThreeEntries() {
  return {{.name = "a.txt", .data = "alpha"},
          {.name = "b/b.txt", .data = "bravo bravo"},
          {.name = "c.txt", .data = std::string(300, 'c')}};
}

// Bytes of an archive whose size is a multiple of 512 once `trailing` follows it.
std::string PaddedTo512(const std::string& trailing) {
  std::string plain = ZipBytes(ThreeEntries());
  // If plain and trailing come to 700 bytes, 700 % 512 is 188 and the comment gets 324 bytes,
  // making 1024. The outer remainder covers a size that is already a multiple: 512 - 0 would ask
  // for 512 bytes, and it turns that into 0.
  std::size_t comment = (512 - (plain.size() + trailing.size()) % 512) % 512;
  ZipBuildOptions options;
  options.archive_comment = std::string(comment, 'x');
  options.trailing = trailing;
  return ZipBytes(ThreeEntries(), options);
}

// Overwrites one 16-bit field of a central header once the archive is built. `field` counts from
// the header's signature: 28 is the name length, 30 the extra length, 32 the comment length. The
// cases write 5000, which reaches past the end of these small archives, and each field has its own
// error number: 11017, 10201 and 11022.
std::string WithCentralField16(std::size_t entry, std::size_t field, std::uint16_t value) {
  auto built = BuildZip(ThreeEntries());
  test_support::PutLe16(built.bytes, built.central_header_offsets[entry] + field, value);
  return built.bytes;
}

// The end record says the archive is empty: its counts are 0, and with `no_directory` its
// directory size too, its offset pointing at the record itself.
std::string EndRecordSaysEmpty(bool no_directory) {
  auto built = BuildZip(ThreeEntries());
  test_support::PutLe16(built.bytes, built.end_record_offset + 8, 0);
  test_support::PutLe16(built.bytes, built.end_record_offset + 10, 0);
  if (no_directory) {
    // Size 0 at offset 12 and a start equal to the record's own position at 16 describe an empty
    // directory ending where the record begins. The figures agree with each other, so no structure
    // warning is due. The three central headers are still in the file but nothing points to them,
    // and the entries come back from local headers.
    test_support::PutLe32(built.bytes, built.end_record_offset + 12, 0);
    test_support::PutLe32(built.bytes, built.end_record_offset + 16,
                          static_cast<std::uint32_t>(built.end_record_offset));
  }
  return built.bytes;
}

// One archive with everything its listing must produce. `bytes` is a function, so an archive is
// built while its own case runs and not when the suite is registered. `label` becomes part of the
// test name, so it must be unique and made of letters, digits and underscores.
struct ListingCase {
  const char* label;
  // The name matters as well as the bytes, since the disk number in a backup set is guessed from
  // it.
  const char* file_name;
  std::function<std::string()> bytes;
  std::string console;
  Messages messages;
  std::vector<std::string> names;
  long long size_less = 0;  // ArchiveSize = file size - size_less
};

class ListingCases : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingCases, ConsoleMessagesAndEntries) {
  const ListingCase& c = GetParam();
  test_support::TempFolder folder;
  const std::string bytes = c.bytes();
  const std::string path = WriteArchive(folder, c.file_name, bytes);
  Harness h;
  std::vector<std::string> told;  // what a selection sees while the directory is read
  // Must be connected before the name is set, because SetZipFileName reads the directory before it
  // returns. The name arrives as a view, so a copy is stored.
  h.zip.OnEntryListed = [&told](std::string_view name) { told.emplace_back(name); };
  h.zip.SetZipFileName(path);
  EXPECT_EQ(h.console.text(), c.console);
  EXPECT_EQ(h.messages, c.messages);
  EXPECT_EQ(h.Names(), c.names);
  // Every entry the directory listed was told, as the list names it; recovered ones come after.
  ASSERT_EQ(told.size(), c.names.size() - static_cast<std::size_t>(h.zip.RecoveredCount()));
  // The size check above has to be fatal: equal walks the whole of `told` and would run past the
  // end of the names if `told` were longer. When the third central header is broken, `told` has 2
  // names and the list 3.
  EXPECT_TRUE(std::equal(told.begin(), told.end(), c.names.begin()));
  if (!c.names.empty() || c.size_less != 0) {
    EXPECT_EQ(h.zip.ArchiveSize(), bytes.size() - static_cast<std::uint64_t>(c.size_less));
  }
  EXPECT_EQ(h.zip.Count(), static_cast<int>(c.names.size()));
  // Each message the console shows is written in one piece.
  for (const std::string& w : h.console.writes()) EXPECT_EQ(w.substr(w.size() - 2), "\r\n");
}

const std::vector<std::string> kAll = {"a.txt", "b/b.txt", "c.txt"};

// Drops bytes from the end. Without an archive comment the end record is 22 bytes, so 10 leaves 12
// bytes of it, 22 removes exactly the record, and 60 also takes 38 bytes of the directory,
// breaking the last central header, which is at least 46 + 5 bytes long.
std::string CutAt(std::size_t keep_from_end_less) {
  std::string bytes = ZipBytes(ThreeEntries());
  return bytes.substr(0, bytes.size() - keep_from_end_less);
}

// Some results hang on the file name. 300 p's called part001.zip or backup.z02 are reported as a
// numbered disk (11038) and not as an invalid archive (11036), because the name yields a number. A
// leading PK\x07\x08 marks the first part of a set: backup.z01 gives 11037, and backup.zip, whose
// name has no number, gives 11045. In both of these the local headers after the marker are still
// searched, and two entries are recovered.
INSTANTIATE_TEST_SUITE_P(
    Archive, ListingCases,
    ::testing::Values(
        ListingCase{"whole", "ok.zip", [] { return ZipBytes(ThreeEntries()); }, "", {}, kAll},
        // The 64-bit end record is found whether or not the end record defers to it.
        ListingCase{"zip64_end_record_deferred_to", "z64.zip",
                    [] { return WithZip64EndRecord(BuildZip(ThreeEntries()), 0, true); }, "", {}, kAll},
        ListingCase{"zip64_end_record_beside_true_figures", "z64true.zip",
                    [] { return WithZip64EndRecord(BuildZip(ThreeEntries()), 0, false); }, "", {}, kAll},
        // The directory's bytes decide, whatever the count says.
        ListingCase{
            "count_zero", "zero.zip", [] { return EndRecordSaysEmpty(false); }, "", {}, kAll},
        ListingCase{"no_directory_yet_entries",
                    "none.zip",
                    [] { return EndRecordSaysEmpty(true); },
                    Recovered(3) + "\r\n",
                    {{0, Recovered(3)}},
                    kAll},
        ListingCase{"empty_file",
                    "empty.zip",
                    [] { return std::string(); },
                    std::string(kNotAZip) + "\r\n",
                    {{11036, kNotAZip}},
                    {}},
        ListingCase{"text_file",
                    "notes.zip",
                    [] { return std::string(5000, 'n'); },
                    std::string(kNotAZip) + "\r\n",
                    {{11036, kNotAZip}},
                    {}},
        ListingCase{"end_record_cut_short",
                    "cut.zip",
                    [] { return CutAt(10); },
                    NotAZipThenRecovered(3),
                    {{11036, kNotAZip}, {0, Recovered(3)}},
                    kAll},
        ListingCase{"end_record_lost",
                    "cut.zip",
                    [] { return CutAt(22); },
                    NotAZipThenRecovered(3),
                    {{11036, kNotAZip}, {0, Recovered(3)}},
                    kAll},
        ListingCase{"cut_in_directory",
                    "cut.zip",
                    [] { return CutAt(60); },
                    NotAZipThenRecovered(3),
                    {{11036, kNotAZip}, {0, Recovered(3)}},
                    kAll},
        ListingCase{"cut_in_data",
                    "cut.zip",
                    [] { return ZipBytes(ThreeEntries()).substr(0, 100); },
                    NotAZipThenRecovered(2),
                    {{11036, kNotAZip}, {0, Recovered(2)}},
                    {"a.txt", "b/b.txt"}},
        ListingCase{"numbered_part",
                    "part001.zip",
                    [] { return std::string(300, 'p'); },
                    "This is the 1th disk in a backup set,\nplease insert the last disk of this "
                    "set\r\n",
                    {{11038,
                      "This is the 1th disk in a backup set,\nplease insert the last disk of "
                      "this set"}},
                    {}},
        ListingCase{"numbered_extension",
                    "backup.z02",
                    [] { return std::string(300, 'p'); },
                    "This is the 2th disk in a backup set,\nplease insert the last disk of this "
                    "set\r\n",
                    {{11038,
                      "This is the 2th disk in a backup set,\nplease insert the last disk of "
                      "this set"}},
                    {}},
        ListingCase{"first_disk_of_set",
                    "backup.z01",
                    [] { return "PK\x07\x08" + ZipBytes(ThreeEntries()).substr(0, 120); },
                    "This is the first disk in a backup set,\nplease insert the last disk of "
                    "this set\r\n" +
                        Recovered(2) + "\r\n",
                    {{11037,
                      "This is the first disk in a backup set,\nplease insert the last disk of "
                      "this set"},
                     {0, Recovered(2)}},
                    {"a.txt", "b/b.txt"}},
        ListingCase{"first_file_of_set",
                    "backup.zip",
                    [] { return "PK\x07\x08" + ZipBytes(ThreeEntries()).substr(0, 120); },
                    "This is the first file in a backup set,\nplease choose the last file of "
                    "this set\r\n" +
                        Recovered(2) + "\r\n",
                    {{11045,
                      "This is the first file in a backup set,\nplease choose the last file of "
                      "this set"},
                     {0, Recovered(2)}},
                    {"a.txt", "b/b.txt"}},
        ListingCase{"prefixed",
                    "stub.zip",
                    [] {
                      ZipBuildOptions o;
                      // The stored offsets still count from the archive's own first byte, so they
                      // are 700 too small. The difference is warned about once and allowed for,
                      // which is why all entries are listed without recovery.
                      o.prefix = std::string(700, 'M');
                      return ZipBytes(ThreeEntries(), o);
                    },
                    std::string(kStructure) + "\r\n",
                    {{0, kStructure}},
                    kAll},
        ListingCase{"prefixed_with_true_offsets",
                    "stub.zip",
                    [] {
                      ZipBuildOptions o;
                      o.prefix = std::string(700, 'M');
                      // With the 700 bytes already counted in, the offsets are right as they stand
                      // and the same stub draws no warning.
                      o.offsets_include_prefix = true;
                      return ZipBytes(ThreeEntries(), o);
                    },
                    "",
                    {},
                    kAll},
        ListingCase{"trailing_garbage",
                    "junk.zip",
                    [] {
                      ZipBuildOptions o;
                      // These 8 bytes are reported and left out of ArchiveSize. The three padding
                      // cases that follow fix the exception: trailing zeros pass silently only
                      // when they bring the file to a multiple of 512, so \1 bytes or a single
                      // extra zero (101 in all) bring the warning back.
                      o.trailing = "JUNKJUNK";
                      return ZipBytes(ThreeEntries(), o);
                    },
                    "",
                    {{0, kGarbage}},
                    kAll,
                    8},
        ListingCase{"zero_padding_to_512",
                    "pad.zip",
                    [] { return PaddedTo512(std::string(100, '\0')); },
                    "",
                    {},
                    kAll,
                    100},
        ListingCase{"nonzero_padding_to_512",
                    "pad.zip",
                    [] { return PaddedTo512(std::string(100, '\1')); },
                    "",
                    {{0, kGarbage}},
                    kAll,
                    100},
        ListingCase{"zero_padding_not_512",
                    "pad.zip",
                    [] { return PaddedTo512(std::string(100, '\0')) + std::string(1, '\0'); },
                    "",
                    {{0, kGarbage}},
                    kAll,
                    101},
        ListingCase{"wrong_central_signature",
                    "sig.zip",
                    [] {
                      auto built = BuildZip(ThreeEntries());
                      // The first two headers are listed before the bad one stops the walk. The
                      // third entry is then found through its local header, so the list is
                      // complete in spite of the 11015.
                      built.bytes[built.central_header_offsets[2]] = 'Q';
                      return built.bytes;
                    },
                    "A central header signature is wrong\r\n" + Recovered(1) + "\r\n",
                    {{11015, "A central header signature is wrong"}, {0, Recovered(1)}},
                    kAll},
        ListingCase{"more_entries_claimed",
                    "count.zip",
                    [] {
                      auto built = BuildZip(ThreeEntries());
                      // Offset 10 is the total count. Three headers are read and a fourth is
                      // sought where none exists, giving 11013. No local header is without its
                      // entry, so no recovery notice follows. A count that is too low, as in
                      // count_zero, draws no error.
                      test_support::PutLe16(built.bytes, built.end_record_offset + 10, 4);
                      return built.bytes;
                    },
                    "Error while reading a central header\r\n",
                    {{11013, "Error while reading a central header"}},
                    kAll},
        ListingCase{"name_runs_off_the_end",
                    "name.zip",
                    [] { return WithCentralField16(2, 28, 5000); },
                    "Error while reading a central file name\r\n" + Recovered(1) + "\r\n",
                    {{11017, "Error while reading a central file name"}, {0, Recovered(1)}},
                    kAll},
        ListingCase{"extra_runs_off_the_end",
                    "extra.zip",
                    [] { return WithCentralField16(2, 30, 5000); },
                    "Seek error reading Zip archive!\r\n" + Recovered(1) + "\r\n",
                    {{10201, "Seek error reading Zip archive!"}, {0, Recovered(1)}},
                    kAll},
        ListingCase{"comment_runs_off_the_end",
                    "comment.zip",
                    [] { return WithCentralField16(2, 32, 5000); },
                    "Error while reading a file comment\r\n" + Recovered(1) + "\r\n",
                    {{11022, "Error while reading a file comment"}, {0, Recovered(1)}},
                    kAll},
        ListingCase{
            "directory_larger_than_file",
            "big.zip",
            [] {
              auto built = BuildZip(ThreeEntries());
              // Offset 12 is the directory's size, and no directory that large fits in front of
              // the record. The structure warning comes first, then the seek error, and all three
              // entries have to be recovered.
              test_support::PutLe32(built.bytes, built.end_record_offset + 12, 0x7FFFFFFF);
              return built.bytes;
            },
            std::string(kStructure) + "\r\nSeek error reading Zip archive!\r\n" + Recovered(3) +
                "\r\n",
            {{0, kStructure}, {10201, "Seek error reading Zip archive!"}, {0, Recovered(3)}},
            kAll},
        ListingCase{"only_an_end_record",
                    "bare.zip",
                    [] {
                      std::string record = ZipBytes({});
                      // The record starts at byte 0 of this file, so 10 is the total count's
                      // position in the file too. With no directory bytes at all the count of 3 is
                      // passed over, and neither an error nor an entry results.
                      test_support::PutLe16(record, 10, 3);  // counts that no directory backs
                      return record;
                    },
                    "",
                    {},
                    {}},
        ListingCase{"folder_entries_left_out",
                    "dirs.zip",
                    [] {
                      // A trailing slash or backslash marks a folder entry, and these are dropped
                      // unless UseDirOnlyEntries is set. docs/readme.txt stays although the entry
                      // for its folder is gone.
                      return ZipBytes({{.name = "docs/", .data = ""},
                                       {.name = "docs/readme.txt", .data = "r"},
                                       {.name = "docs\\sub\\", .data = ""},
                                       {.name = "top.txt", .data = "t"}});
                    },
                    "",
                    {},
                    {"docs/readme.txt", "top.txt"}},
        ListingCase{"backslash_names",
                    "win.zip",
                    [] {
                      return ZipBytes({{.name = "word\\_rels\\document.xml.rels", .data = "x"},
                                       {.name = "mixed/a\\b.txt", .data = "y"}});
                    },
                    "",
                    {},
                    {"word/_rels/document.xml.rels", "mixed/a/b.txt"}},
        ListingCase{
            "code_page_rules",
            "oem.zip",
            [] {
              // The host system decides how a name without the UTF-8 flag is read. Hosts 0 and 6,
              // and host 11 with version 50, have it converted from the OEM code page: 0x81
              // becomes C3 BC, 0x84 becomes C3 A4, 0x94 becomes C3 B6. Host 3, and host 11 with
              // version 30, keep the raw byte. A flagged name is kept as it is, even on host 0.
              // The literals are split after \x81 because the b and e that follow are hex digits
              // and would be swallowed by the escape.
              return ZipBytes({
                  {.name = "\x81"
                           "ber.txt",
                   .data = "1",
                   .host_system = 0},
                  {.name = "\x81"
                           "ber.txt",
                   .data = "2",
                   .host_system = 3},
                  {.name = "\xC3\xBC"
                           "ber.txt",
                   .data = "3",
                   .host_system = 0,
                   .utf8_name = true},
                  {.name = "\x84.txt", .data = "4", .host_system = 11, .made_by_version = 50},
                  {.name = "\x84.txt", .data = "5", .host_system = 11, .made_by_version = 30},
                  {.name = "\x94.txt", .data = "6", .host_system = 6},
              });
            },
            "",
            {},
            {"\xC3\xBC"
             "ber.txt",
             "\x81"
             "ber.txt",
             "\xC3\xBC"
             "ber.txt",
             "\xC3\xA4.txt", "\x84.txt", "\xC3\xB6.txt"}}),
    [](const ::testing::TestParamInfo<ListingCase>& p) { return std::string(p.param.label); });

TEST(Listing, HeaderFieldsCommentsAndExtraAreKept) {
  test_support::TempFolder folder;
  ZipBuildOptions options;
  options.archive_comment = "archive note";
  // The extra block is a two-byte id, a two-byte length of 2 and the bytes hi. The explicit 6 is
  // needed because the length contains a zero byte, which would end a plain C string.
  auto built = BuildZip({{.name = "a.txt",
                          .data = "alpha",
                          .password = "pw",
                          .comment = "first",
                          .extra = std::string("\x99\x99\x02\x00hi", 6),
                          .external_attributes = 0x20},
                         {.name = "b.txt", .data = std::string(1000, 'b'), .method = 0}},
                        options);
  Harness h;
  h.zip.SetZipFileName(WriteArchive(folder, "fields.zip", built.bytes));
  ASSERT_EQ(h.zip.Count(), 2);
  const auto& a = h.zip.DirEntries()[0];
  EXPECT_TRUE(a.Encrypted);
  EXPECT_EQ(a.FileComment, "first");
  EXPECT_EQ(a.ExtraData, std::string("\x99\x99\x02\x00hi", 6));
  EXPECT_EQ(a.UncompressedSize, 5u);
  EXPECT_EQ(a.ExtFileAttrib, 0x20u);
  // DateTime and HostVersionNo are not set in the specs above. Both values are the builder's
  // defaults, and changing those breaks these checks.
  EXPECT_EQ(a.DateTime, 0x5A8C6000u);
  EXPECT_EQ(a.HostVersionNo, 3);
  EXPECT_EQ(a.RelOffLocalHdr, 0u);
  const auto& b = h.zip.DirEntries()[1];
  EXPECT_FALSE(b.Encrypted);
  EXPECT_EQ(b.CompressionMethod, 0);
  // Method 0 without a password stores the data unchanged, so the compressed size equals the 1000
  // bytes put in.
  EXPECT_EQ(b.CompressedSize, 1000u);
  EXPECT_EQ(b.RelOffLocalHdr, built.local_header_offsets[1]);
  EXPECT_EQ(b.CRC32, test_support::Crc32(std::string(1000, 'b')));
  EXPECT_EQ(h.zip.ZipComment(), "archive note");
  EXPECT_EQ(h.zip.ArchiveSize(), built.bytes.size());
}

TEST(Listing, FolderEntriesKeptWhenAsked) {
  test_support::TempFolder folder;
  const std::string path =
      WriteArchive(folder, "dirs.zip",
                   ZipBytes({{.name = "docs/", .data = ""}, {.name = "docs/r.txt", .data = "r"}}));
  Harness h;
  // Has to be set before the name, since setting the name is what lists the archive.
  h.zip.UseDirOnlyEntries = true;
  h.zip.SetZipFileName(path);
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"docs/", "docs/r.txt"}));
}

TEST(Listing, UnattendedWritesNothingButStillReports) {
  test_support::TempFolder folder;
  ZipBuildOptions options;
  // Four bytes in front are enough to make the stored offsets wrong, so this file draws a warning
  // and still lists, while the second one fails.
  options.prefix = "stub";
  const std::string structure = WriteArchive(folder, "s.zip", ZipBytes(ThreeEntries(), options));
  const std::string broken = WriteArchive(folder, "b.zip", std::string(100, 'z'));
  Harness h;
  h.zip.Unattended = true;
  h.zip.SetZipFileName(structure);
  h.zip.SetZipFileName(broken);
  EXPECT_EQ(h.console.text(), "");
  EXPECT_EQ(h.messages, (Messages{{0, kStructure}, {11036, kNotAZip}}));
  EXPECT_EQ(h.zip.ErrCode(), 11036);
}

TEST(Listing, MissingOrEmptyNameGivesNoMessage) {
  test_support::TempFolder folder;
  Harness h;
  // None of the three counts as a damaged archive: an absent file does not get 11036, while an
  // existing file of no bytes does.
  h.zip.SetZipFileName(folder.Sub("absent.zip"));
  h.zip.SetZipFileName("");
  h.zip.SetZipFileName(folder.str());  // a folder is not a file
  EXPECT_EQ(h.console.text(), "");
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.zip.Count(), 0);
}

TEST(Listing, NewNameReplacesTheOldListing) {
  test_support::TempFolder folder;
  Harness h;
  h.zip.SetZipFileName(WriteArchive(folder, "a.zip", ZipBytes(ThreeEntries())));
  ASSERT_EQ(h.zip.Count(), 3);
  h.zip.SetZipFileName(WriteArchive(folder, "b.zip", std::string(50, 'q')));
  // A failed listing does not leave the three entries of a.zip standing under the new name.
  EXPECT_EQ(h.zip.Count(), 0);
  EXPECT_EQ(h.zip.ZipFileName(), folder.Sub("b.zip"));
  h.zip.SetZipFileName("");
  EXPECT_EQ(h.zip.Count(), 0);
  // Clearing the name also clears the error left by b.zip, whose 50 q's are no archive.
  EXPECT_EQ(h.zip.ErrCode(), 0);
}

TEST(Listing, EndRecordOfAnEmbeddedArchiveIsNotTakenForTheFilesOwn) {
  // A presentation holding a stored workbook: once its own end is cut off, the last end record
  // in the file is the workbook's.
  const std::string embedded = ZipBytes({{.name = "xl/workbook.xml", .data = "<workbook/>"}});
  // Method 0 keeps the workbook's bytes as they are, end record included, so a search from the end
  // of the file can meet its signature. Compression would hide the signature and the test would
  // prove nothing.
  const test_support::BuiltZip outer =
      BuildZip({{.name = "ppt/slides/slide1.xml", .data = "<p:sld/>"},
                {.name = "ppt/embeddings/Sheet1.xlsx", .data = embedded, .method = 0}});
  test_support::TempFolder folder;
  Harness h;
  h.zip.SetZipFileName(
      WriteArchive(folder, "deck.pptx", outer.bytes.substr(0, outer.central_directory_offset)));
  EXPECT_EQ(h.console.text(), NotAZipThenRecovered(2));
  // Recovery steps over the data of an entry: the local header of xl/workbook.xml lies inside the
  // stored workbook and must not show up as a third entry.
  EXPECT_EQ(h.Names(),
            (std::vector<std::string>{"ppt/slides/slide1.xml", "ppt/embeddings/Sheet1.xlsx"}));
}

TEST(Listing, MoreThan65535EntriesAreAllListed) {
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 70000; ++i)
    entries.push_back({.name = "f/" + std::to_string(i), .data = "", .method = 0});
  ZipBuildOptions options;
  // The count fields of the ordinary end record have 16 bits and stop at 65535, so 70000 can only
  // be stated in the 64-bit record.
  options.zip64_end_record = true;
  test_support::TempFolder folder;
  Harness h;
  h.zip.SetZipFileName(WriteArchive(folder, "many.zip", ZipBytes(entries, options)));
  EXPECT_EQ(h.console.text(), "");
  ASSERT_EQ(h.zip.Count(), 70000);
  EXPECT_EQ(h.zip.DirEntries().back().FileName, "f/69999");
}

TEST(Listing, EndRecordAtTheVeryStartOfTheWindowIsFound) {
  // 65557 bytes from the end: a record with a 65530-byte comment and 5 bytes after it.
  test_support::TempFolder folder;
  ZipBuildOptions options;
  // The window is the 22-byte record plus the longest comment a 16-bit length allows, 65535.
  // Trailing bytes use up the same room, here 22 + 65530 + 5, which puts the record's first byte
  // exactly on the edge.
  options.archive_comment = std::string(65530, 'c');
  options.trailing = "12345";
  const std::string bytes = ZipBytes(ThreeEntries(), options);
  Harness h;
  h.zip.SetZipFileName(WriteArchive(folder, "long.zip", bytes));
  EXPECT_EQ(h.Names(), kAll);
  EXPECT_EQ(h.zip.ZipComment().size(), 65530u);
  EXPECT_EQ(h.zip.ArchiveSize(), bytes.size() - 5);
  EXPECT_EQ(h.messages, (Messages{{0, kGarbage}}));

  // One byte more after it and the record lies outside the window.
  Harness beyond;
  beyond.zip.SetZipFileName(WriteArchive(folder, "longer.zip", bytes + "6"));
  // The directory is intact, yet without its end record it is not used, and the entries come from
  // the local headers.
  EXPECT_EQ(beyond.messages, (Messages{{11036, kNotAZip}, {0, Recovered(3)}}));
  EXPECT_EQ(beyond.Names(), kAll);
}

TEST(Listing, CommentLengthPastTheEndKeepsWhatIsThere) {
  // The stored comment length claims more bytes than the file holds: the record is still used,
  // the comment is what remains, and no size correction goes negative.
  auto built = BuildZip(ThreeEntries(), {.archive_comment = "abc"});
  // Offset 20 is the comment length. 900 bytes are claimed and 3 are there, so subtracting the
  // claimed end from the file size would give -897. ArchiveSize has to stay at the full file size.
  test_support::PutLe16(built.bytes, built.end_record_offset + 20, 900);
  test_support::TempFolder folder;
  Harness h;
  h.zip.SetZipFileName(WriteArchive(folder, "c.zip", built.bytes));
  EXPECT_EQ(h.Names(), kAll);
  EXPECT_EQ(h.zip.ZipComment(), "abc");
  EXPECT_EQ(h.zip.ArchiveSize(), built.bytes.size());
  EXPECT_EQ(h.console.text(), "");
}

TEST(Listing, ManyEntriesAreAllListed) {
  std::vector<ZipEntrySpec> entries;
  // 65535 is the highest count 16 bits can hold and, as 0xFFFF, also the value by which an end
  // record defers to a 64-bit one. No such record is asked for here, and the listing must still be
  // complete and without a message.
  entries.reserve(65535);
  for (int i = 0; i < 65535; ++i)
    entries.push_back({.name = "f/" + std::to_string(i) + ".txt", .data = "", .method = 0});
  test_support::TempFolder folder;
  const std::string path = WriteArchive(folder, "many.zip", ZipBytes(entries));
  Harness h;
  h.zip.SetZipFileName(path);
  ASSERT_EQ(h.zip.Count(), 65535);
  EXPECT_EQ(h.zip.DirEntries().back().FileName, "f/65534.txt");
  EXPECT_TRUE(h.messages.empty());
}

TEST(Listing, GuessesDiskNumbersFromNames) {
  struct Guess {
    const char* name;
    int disk;
  };
  // Digits are read as decimal despite leading zeros, so set010 gives 10, and the z of the
  // extension may be upper case. 0 means no disk number: ab.zip has no digits, and in v-2.zip the
  // one digit after the hyphen is not enough.
  for (Guess g : {Guess{"part001.zip", 1}, Guess{"a.z07", 7}, Guess{"A.Z12", 12},
                  Guess{"x/y/set010.zip", 10}, Guess{"plain.zip", 0}, Guess{"ab.zip", 0},
                  Guess{"12.zip", 12}, Guess{"noext", 0}, Guess{"v-2.zip", 0}}) {
    EXPECT_EQ(archive::GuessDiskNumber(g.name), g.disk) << g.name;
  }
}

TEST(Listing, MemorySourceMatchesFileListing) {
  const std::string bytes = ZipBytes(ThreeEntries());
  archive::MemorySource source(bytes);
  archive::ListingState state;
  std::vector<int> notices;
  // Lists without the zip object: `state` is filled directly, and notices arrive as bare numbers,
  // not as texts.
  archive::ListSource(source, "mem.zip", false, state,
                      [&](int number) { notices.push_back(number); });
  ASSERT_EQ(state.entries.size(), 3u);
  EXPECT_EQ(state.entries[1].FileName, "b/b.txt");
  EXPECT_TRUE(notices.empty());
}

TEST(Listing, EntriesReadInAnyOrderAcrossLongHeaders) {
  // Headers are read again when entries are looked at, through a window smaller than some of
  // them: walking forward, backward (as batches do) and by name must all give the same entries.
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 3000; ++i) {
    ZipEntrySpec e{
        .name = "d/" + std::to_string(i) + ".txt", .data = std::to_string(i), .method = 0};
    // Entries 500, 1500 and 2500 get the long comment. 1500 also gets the long extra field, so its
    // header comes to 46 + 10 + 60004 + 60000 bytes, about 120 KB.
    if (i % 1000 == 500) e.comment = std::string(60000, 'c');  // a header of about 60 KB
    // The first four bytes are the block's id and its length, low byte first: 60 EA is 0xEA60, or
    // 60000. With them the field is 60004 bytes, still under the 65535 its own 16-bit length
    // allows.
    if (i == 1500) e.extra = std::string("\x99\x99\x60\xEA", 4) + std::string(60000, 'x');
    entries.push_back(std::move(e));
  }
  test_support::TempFolder folder;
  Harness h;
  std::vector<std::string> told;
  h.zip.OnEntryListed = [&told](std::string_view name) { told.emplace_back(name); };
  h.zip.SetZipFileName(WriteArchive(folder, "long.zip", ZipBytes(entries)));
  const archive::ZipDirEntries& listed = h.zip.DirEntries();
  ASSERT_EQ(listed.size(), entries.size());
  ASSERT_EQ(told.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(told[i], entries[i].name) << i;
  std::size_t index = 0;
  for (const archive::ZipDirEntry& e : listed) {
    ASSERT_EQ(e.FileName, entries[index].name);
    ASSERT_EQ(e.FileComment, entries[index].comment);
    ++index;
  }
  archive::ZipDirEntry e;
  std::string scratch;
  // The test comes before the subtraction, so the body sees 2999 down to 0 and the unsigned index
  // does not wrap inside it.
  for (std::size_t i = entries.size(); i-- > 0;) {
    // `e` and `scratch` are reused from entry to entry, so nothing may be left over: after 1500
    // with its 60004 bytes of extra data, 1499 must come back with none.
    listed.DecodeInto(i, e);
    ASSERT_EQ(e.FileName, entries[i].name) << i;
    ASSERT_EQ(e.ExtraData, entries[i].extra) << i;
    ASSERT_EQ(listed.NameAt(i, scratch), entries[i].name) << i;
  }
  EXPECT_EQ(listed[1500].ExtraData.size(), 60004u);
  EXPECT_EQ(listed[0].FileName, "d/0.txt");
}

TEST(Listing, FolderEntriesLeftOutAnywhereAmongManyEntries) {
  // Folder entries between files, and a long run of them, wherever the list's blocks begin and
  // end: with folders left out or kept, every walk must give the listed entries in order.
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 400; ++i) {
    // Every fifth entry from 3 on is a folder, and so are all from 150 to 289. That makes 192
    // folders and 208 files, with 140 folders in a row for a walk to get over when they are left
    // out.
    const bool folder = i % 5 == 3 || (i >= 150 && i < 290);
    const std::string n = std::to_string(i);
    entries.push_back(folder ? ZipEntrySpec{.name = "f" + n + "/", .data = ""}
                             : ZipEntrySpec{.name = "f/" + n + ".txt", .data = n, .method = 0});
  }
  test_support::TempFolder folder;
  const std::string path = WriteArchive(folder, "folders.zip", ZipBytes(entries));
  for (const bool keep_folders : {false, true}) {
    SCOPED_TRACE(keep_folders ? "folders kept" : "folders left out");
    std::vector<std::string> expected;
    for (const ZipEntrySpec& e : entries)
      if (keep_folders || e.name.back() != '/') expected.push_back(e.name);
    Harness h;
    h.zip.UseDirOnlyEntries = keep_folders;
    std::vector<std::string> told;
    h.zip.OnEntryListed = [&told](std::string_view name) { told.emplace_back(name); };
    h.zip.SetZipFileName(path);
    EXPECT_EQ(h.Names(), expected);
    EXPECT_EQ(told, expected);
    const archive::ZipDirEntries& listed = h.zip.DirEntries();
    ASSERT_EQ(listed.size(), expected.size());
    std::string scratch;
    // Indexes count listed entries only: with folders left out, 3 is f/4.txt, because f3/ was
    // skipped.
    for (std::size_t i = expected.size(); i-- > 0;)
      ASSERT_EQ(listed.NameAt(i, scratch), expected[i]) << i;
    // Steps back from the end by 37: with folders left out the indexes are 207, 170, 133, 96, 59
    // and 22, so an entry has to be found without having just read its neighbour.
    for (std::size_t i = 0; i < expected.size(); i += 37)  // jumping about
      ASSERT_EQ(listed[expected.size() - 1 - i].FileName, expected[expected.size() - 1 - i]);
  }
}

TEST(Listing, ArchiveCutShortAfterListingGivesEmptyEntries) {
  test_support::TempFolder folder;
  const std::string bytes = ZipBytes(ThreeEntries());
  const std::string path = WriteArchive(folder, "cut.zip", bytes);
  Harness h;
  h.zip.SetZipFileName(path);
  // The count was settled when the file was listed, but names are read from the file again when
  // entries are looked at. That is why the cut to 10 bytes affects entries already listed.
  ASSERT_EQ(h.zip.Count(), 3);
  // Another program truncates the archive: what can no longer be read decodes as nothing.
  WriteArchive(folder, "cut.zip", bytes.substr(0, 10));
  for (const archive::ZipDirEntry& e : h.zip.DirEntries()) EXPECT_EQ(e.FileName, "");
}

}  // namespace
}  // namespace archive_test
