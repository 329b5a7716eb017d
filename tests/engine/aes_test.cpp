// AES-encrypted entries: every strength, both forms (with and without the CRC), the password
// requests as for the traditional cipher, the authentication code checked, and damaged or
// cut-off data keeping what decodes. Archives that 7-Zip writes are extracted too, where it is
// installed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"
#include "zipformat/records.h"

namespace engine_test {
namespace {

using test_support::ZipBytes;
using test_support::ZipEntrySpec;

ZipEntrySpec Aes(std::string name, std::string data, std::uint8_t strength,
                 std::uint16_t version = 2, std::uint16_t method = 8,
                 std::string password = "open sesame") {
  ZipEntrySpec e = Entry(std::move(name), std::move(data), method);
  e.password = std::move(password);
  e.aes_strength = strength;
  e.aes_version = version;
  return e;
}

TEST(EngineAes, EveryStrengthAndFormExtractsByteForByte) {
  struct Case {
    std::uint8_t strength;
    std::uint16_t version;
    std::uint16_t method;
    std::size_t size;
  };
  std::vector<Case> cases;
  for (const int strength : {1, 2, 3})
    for (const int version : {1, 2})
      for (const int method : {0, 8})
        for (std::size_t size : {std::size_t{0}, std::size_t{17}, std::size_t{5000}})
          cases.push_back({static_cast<std::uint8_t>(strength), static_cast<std::uint16_t>(version),
                           static_cast<std::uint16_t>(method), size});
  // Large enough to stream through the fast inflater, which decrypts as it reads.
  cases.push_back({3, 2, 8, std::size_t{3} << 20});
  cases.push_back({1, 1, 0, std::size_t{3} << 20});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "AES-" << 64 + 64 * c.strength << " AE-" << c.version
                                    << " method " << c.method << " size " << c.size);
    const std::string data = SheetRows(c.size);
    EngineHarness h;
    h.password = "open sesame";
    EXPECT_EQ(h.Run(ZipBytes(
                  {Aes("a.xml", data, c.strength, c.version, c.method), Entry("b.txt", "plain")})),
              2);
    EXPECT_EQ(h.Out("a.xml"), data);
    EXPECT_EQ(h.Out("b.txt"), "plain");
    EXPECT_TRUE(h.Messages(true).empty());
    EXPECT_TRUE(h.Of(kUnzActionPassword).empty());
  }
}

TEST(EngineAes, PasswordRequestsCountDownAndTheRightAnswerIsRemembered) {
  {
    EngineHarness h;
    h.replies = {{1, "wrong1"}, {1, "wrong2"}, {0, ""}};
    EXPECT_EQ(h.Run(ZipBytes({Aes("s.txt", "secret", 3)})), 0);
    EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_FALSE(h.OutExists("s.txt"));
    EXPECT_TRUE(h.HasMessage(unz::kErrPassword, "s.txt"));
  }
  // The password that opened an AES entry opens the next one, of either cipher, unasked.
  ZipEntrySpec traditional = Entry("t.txt", "traditional secret");
  traditional.password = "right";
  EngineHarness h;
  h.replies = {{1, "wrong"}, {1, "right"}};
  EXPECT_EQ(h.Run(ZipBytes({Aes("a.txt", "aes secret", 1, 1, 8, "right"), traditional,
                            Aes("b.txt", "another", 2, 2, 0, "right")})),
            3);
  EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(h.Out("a.txt"), "aes secret");
  EXPECT_EQ(h.Out("t.txt"), "traditional secret");
  EXPECT_EQ(h.Out("b.txt"), "another");
}

TEST(EngineAes, AlteredDataOrCodeIsReportedNeverAsSuccess) {
  const std::string data = SheetRows(20000);
  struct Case {
    const char* what;
    std::uint16_t version;
    std::uint16_t method;
    bool in_code;  // the byte altered lies in the authentication code, else in the data
    bool data_intact;
  };
  for (const Case& c : {Case{"stored, AE-1, data", 1, 0, false, false},
                        Case{"stored, AE-2, data", 2, 0, false, false},
                        Case{"deflated, AE-2, code", 2, 8, true, true},
                        Case{"stored, AE-1, code", 1, 0, true, true}}) {
    SCOPED_TRACE(c.what);
    test_support::BuiltZip built =
        test_support::BuildZip({Aes("a.xml", data, 3, c.version, c.method)});
    const std::size_t data_start = built.local_header_offsets[0] + zipformat::kLocalHeaderSize + 5 +
                                   11 + 16 + 2;  // name, AES field, salt, verifier
    const std::size_t code_start = built.central_directory_offset - 10;
    built.bytes[c.in_code ? code_start + 3 : data_start + 100] ^= 0x20;
    EngineHarness h;
    h.password = "open sesame";
    EXPECT_EQ(h.Run(built.bytes), 1);
    EXPECT_TRUE(h.HasMessage(unz::kErrCrc, "bad authentication code for a.xml"));
    EXPECT_EQ(h.Messages(true).size(), 1u);
    EXPECT_EQ(h.Out("a.xml") == data, c.data_intact);
  }
}

// Past a run's first eight small entries, files are finished on a second thread: an entry whose
// code does not match is reported there in its place, and the others are written whole.
TEST(EngineAes, ManySmallEntriesAreCheckedWhereverTheirFilesAreFinished) {
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 14; ++i)
    entries.push_back(Aes("e" + std::to_string(i) + ".txt", SheetRows(3000 + i),
                          static_cast<std::uint8_t>(1 + i % 3)));
  test_support::BuiltZip built = test_support::BuildZip(entries);
  // The last byte of entry 11's code.
  built.bytes[built.local_header_offsets[12] - 1] ^= 0x01;
  EngineHarness h;
  h.password = "open sesame";
  EXPECT_EQ(h.Run(built.bytes), 14);
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(h.Out("e" + std::to_string(i) + ".txt"), SheetRows(3000 + i));
  const std::vector<Recorded> faults = h.Messages(true);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].code, unz::kErrCrc);
  EXPECT_EQ(faults[0].text, unz::messages::NotAuthentic("e11.txt"));
}

TEST(EngineAes, CutOffEntryKeepsWhatDecodes) {
  const std::string data = SheetRows(3 << 20);
  for (const std::uint16_t method : {std::uint16_t{0}, std::uint16_t{8}}) {
    SCOPED_TRACE(method);
    const test_support::BuiltZip built = test_support::BuildZip({Aes("a.xml", data, 3, 2, method)});
    // The archive ends halfway through the entry's data: no directory is left either.
    const std::size_t data_size = built.central_directory_offset - built.local_header_offsets[0];
    EngineHarness h;
    h.password = "open sesame";
    EXPECT_EQ(h.Run(built.bytes.substr(0, data_size / 2)), 1);
    const std::string out = h.Out("a.xml");
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), data.size());
    EXPECT_TRUE(data.starts_with(out));
    EXPECT_TRUE(h.HasMessage(unz::kErrCutOff, "a.xml"));
  }
}

// Deflated behind 32 KiB of blanks, as a writer with a preset dictionary would: the stream's first
// bytes refer to before its start. The fast inflater gives up there, and the salvaging pass reads
// the data again from the start (decrypting them again) behind a window of blanks, which gives
// back every byte. An encrypted entry must give what the same plain one gives.
std::string DeflatedBehindBlanks(const std::string& data) {
  return RawDeflate(data, 6, Z_DEFAULT_STRATEGY, std::string(32768, ' '));
}

TEST(EngineAes, StreamReadTwiceIsDecryptedAgainFromItsStart) {
  const std::string data = std::string(300, ' ') + SheetRows(3 << 20);
  const std::string deflated = DeflatedBehindBlanks(data);
  const auto entry = [&](const std::string& password, std::uint8_t strength) {
    ZipEntrySpec e = Entry("a.xml", deflated, 0);
    e.stored_method = 8;
    e.stored_crc = test_support::Crc32(data);
    e.stored_uncompressed_size = static_cast<std::uint32_t>(data.size());
    e.password = password;
    e.aes_strength = strength;
    return e;
  };
  for (const std::uint8_t strength : {std::uint8_t{0}, std::uint8_t{3}}) {
    SCOPED_TRACE(strength == 0 ? "traditional" : "AES");
    EngineHarness h;
    h.password = "pw";
    EXPECT_EQ(h.Run(ZipBytes({entry("pw", strength)})), 1);
    EXPECT_TRUE(h.Out("a.xml") == data);  // not printed: 3 MB
    EXPECT_TRUE(h.HasMessage(unz::kErrDamaged, "a.xml"));
  }
  EngineHarness plain;
  EXPECT_EQ(plain.Run(ZipBytes({entry("", 0)})), 1);
  EXPECT_TRUE(plain.Out("a.xml") == data);
}

TEST(EngineAes, WithoutAUsableAesFieldTheMethodStaysUnknown) {
  ZipEntrySpec no_field = Entry("a.txt", "data", 0);
  no_field.stored_method = 99;
  ZipEntrySpec strength_four = Entry("b.txt", "data", 0);
  strength_four.stored_method = 99;
  strength_four.extra = std::string(
      "\x01\x99\x07\x00\x02\x00"
      "AE"
      "\x04\x08\x00",
      11);
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({no_field, strength_four})), 0);
  EXPECT_TRUE(h.HasMessage(unz::kErrMethod, unz::messages::UnsupportedMethod("a.txt", 99)));
  EXPECT_TRUE(h.HasMessage(unz::kErrMethod, unz::messages::UnsupportedMethod("b.txt", 99)));
}

TEST(EngineAes, ArchivesThatSevenZipWritesAreExtracted) {
  const char* const seven_zip = "/usr/bin/7zz";
  if (!std::filesystem::exists(seven_zip)) GTEST_SKIP() << "7zz is not installed";
  test_support::TempFolder folder;
  const std::string data = SheetRows(1 << 20);
  test_support::WriteFileBytes(folder.Sub("sheet.xml"), data);
  test_support::WriteFileBytes(folder.Sub("tiny.txt"), "tiny");
  for (const char* strength : {"AES128", "AES192", "AES256"}) {
    for (const char* method : {"Copy", "Deflate", "Deflate64", "BZip2"}) {
      SCOPED_TRACE(testing::Message() << strength << " " << method);
      const std::string archive = folder.Sub(std::string(strength) + method + ".zip");
      const std::string command = std::string(seven_zip) + " a -tzip -mem=" + strength +
                                  " -mm=" + method + " -p'open sesame' '" + archive + "' '" +
                                  folder.Sub("sheet.xml") + "' '" + folder.Sub("tiny.txt") +
                                  "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
      EngineHarness h;
      h.archive_path = archive;
      h.password = "open sesame";
      EXPECT_EQ(h.RunAgain(), 2);
      EXPECT_EQ(h.Out("sheet.xml"), data);
      EXPECT_EQ(h.Out("tiny.txt"), "tiny");
      EXPECT_TRUE(h.Messages(true).empty());
    }
  }
}

}  // namespace
}  // namespace engine_test
