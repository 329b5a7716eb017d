// The confined writer: names that leave the target folder, links, overlapping entries, folders
// that cannot be made, and output bounded by the declared size.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;
using test_support::ZipBytes;
using test_support::ZipEntrySpec;

TEST(EngineSafety, TraversalNamesAreRefusedAndNothingLandsOutside) {
  const char* names[] = {"../x.txt",  "/etc/x.txt",    "\\etc\\x.txt",     "C:\\x.txt",
                         "C:x.txt",   "a/../../x.txt", "a\\..\\..\\x.txt", "a/..",
                         "..\\x.txt", "ok/../x.txt"};
  for (bool directories : {true, false}) {
    for (const char* name : names) {
      EngineHarness h;
      h.directories = directories;
      // The base folder is two levels down so an escape of one or two levels would be visible.
      h.base_dir = h.folder.Sub("deep/out");
      fs::create_directories(h.base_dir);
      EXPECT_EQ(h.Run(ZipBytes({Entry(name, "escaped")})), 0) << name;
      EXPECT_TRUE(h.HasMessage(unz::kErrUnsafeName, name)) << name;
      ASSERT_EQ(h.Of(kUnzActionSkipped).size(), 1u) << name;
      EXPECT_EQ(h.Of(kUnzActionSkipped)[0].code, unz::kErrUnsafeName);
      // Only the archive itself may be in the temporary folder.
      auto files = test_support::ListTree(h.folder.path());
      ASSERT_EQ(files.size(), 1u) << name;
      EXPECT_EQ(files[0].first, "archive.zip");
    }
  }
}

TEST(EngineSafety, HarmlessDotComponentsAreDropped) {
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({Entry("./a//b/./c.txt", "fine"), Entry("...", "dots")})), 2);
  EXPECT_EQ(h.Out("a/b/c.txt"), "fine");
  EXPECT_EQ(h.Out("..."), "dots");
}

TEST(EngineSafety, SymbolicLinkEntriesAreNeverCreated) {
  ZipEntrySpec link = Entry("link", "/etc/passwd", 0);
  link.host_system = 3;
  link.external_attributes = 0120777u << 16;
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({link, Entry("after.txt", "a")})), 1);
  EXPECT_FALSE(h.OutExists("link"));
  EXPECT_TRUE(h.HasMessage(unz::kErrLink, "link"));
  EXPECT_EQ(h.Out("after.txt"), "a");
}

TEST(EngineSafety, ExistingLinkAtTheFinalNameIsNotFollowed) {
  EngineHarness h;
  const std::string target = h.folder.Sub("victim.txt");
  test_support::WriteFileBytes(target, "precious");
  fs::create_symlink(target, h.folder.Sub("out/a.txt"));
  // With overwrite the link itself is replaced by a regular file; the target stays.
  EXPECT_EQ(h.Run(ZipBytes({Entry("a.txt", "payload")})), 1);
  EXPECT_EQ(test_support::ReadFileBytes(target), "precious");
  EXPECT_FALSE(fs::is_symlink(h.folder.Sub("out/a.txt")));
  EXPECT_EQ(h.Out("a.txt"), "payload");

  // Without overwrite the link is left alone and nothing is written through it.
  EngineHarness keep;
  keep.overwrite = false;
  const std::string target2 = keep.folder.Sub("victim.txt");
  test_support::WriteFileBytes(target2, "precious");
  fs::create_symlink(target2, keep.folder.Sub("out/a.txt"));
  EXPECT_EQ(keep.Run(ZipBytes({Entry("a.txt", "payload")})), 0);
  EXPECT_EQ(test_support::ReadFileBytes(target2), "precious");
  EXPECT_TRUE(fs::is_symlink(keep.folder.Sub("out/a.txt")));
}

TEST(EngineSafety, LinkedFolderIsNotWalkedThrough) {
  EngineHarness h;
  fs::create_directories(h.folder.Sub("elsewhere"));
  fs::create_directory_symlink(h.folder.Sub("elsewhere"), h.folder.Sub("out/word"));
  EXPECT_EQ(h.Run(ZipBytes({Entry("word/document.xml", "x")})), 0);
  EXPECT_TRUE(fs::is_empty(h.folder.Sub("elsewhere")));
  auto messages = h.Of(kUnzActionMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 0);
  EXPECT_EQ(messages[0].text.rfind("checkdir error:", 0), 0u) << messages[0].text;
}

TEST(EngineSafety, FolderThatCannotBeMadeGivesCheckdirErrorWithCodeZero) {
  EngineHarness h;
  test_support::WriteFileBytes(h.folder.Sub("out/word"), "a file where a folder must go");
  EXPECT_EQ(h.Run(ZipBytes({Entry("word/document.xml", "x"), Entry("other.txt", "y")})), 1);
  auto messages = h.Of(kUnzActionMessage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].code, 0);
  EXPECT_EQ(messages[0].text, "checkdir error:  cannot create " + h.base_dir +
                                  "/word\n                 unable to process word/document.xml.");
  ASSERT_EQ(h.Of(kUnzActionSkipped).size(), 1u);
  EXPECT_NE(h.Of(kUnzActionSkipped)[0].code, 0);
  EXPECT_EQ(h.Out("other.txt"), "y");
}

TEST(EngineSafety, RecordsSharingOneLocalHeaderDecodeItOnce) {
  // The overlap bomb: several records point at one local header, and the others have no header
  // of their own. The header is decoded for the record that bears its name, and only once; the
  // rest are refused. A record whose own header stands elsewhere is read from there.
  for (const char* shape : {"other names", "one name"}) {
    SCOPED_TRACE(shape);
    const bool one_name = std::string_view(shape) == "one name";
    test_support::BuiltZip built = test_support::BuildZip(
        {Entry("a.txt", std::string(5000, 'a')),
         Entry(one_name ? "a.txt" : "b.txt", std::string(5000, 'b')),
         Entry(one_name ? "a.txt" : "c.txt", std::string(5000, 'c')), Entry("d.txt", "d")});
    constexpr std::size_t kOffsetField = 42;
    for (std::size_t i : {1, 2}) {
      test_support::PutLe32(built.bytes, built.central_header_offsets[i] + kOffsetField,
                            static_cast<std::uint32_t>(built.local_header_offsets[0]));
      built.bytes[built.local_header_offsets[i]] = 'X';  // their own headers are gone
    }
    EngineHarness h;
    EXPECT_EQ(h.Run(built.bytes), 2);
    EXPECT_EQ(h.Out("a.txt"), std::string(5000, 'a'));
    EXPECT_EQ(h.Of(kUnzActionSkipped).size(), 2u);
    EXPECT_EQ(h.Messages(true).size(), 2u);
    EXPECT_TRUE(h.HasMessage(unz::kErrOverlap, one_name ? "a.txt" : "b.txt"));
    EXPECT_EQ(h.Out("d.txt"), "d");
  }
}

TEST(EngineSafety, OutputStopsAtTheDeclaredSize) {
  for (std::uint16_t method : {std::uint16_t{0}, std::uint16_t{8}}) {
    ZipEntrySpec liar = Entry("liar.txt", std::string(100000, 'z'), method);
    liar.stored_uncompressed_size = 1000;
    EngineHarness h;
    EXPECT_EQ(h.Run(ZipBytes({liar})), 1);
    EXPECT_EQ(h.Out("liar.txt"), std::string(1000, 'z'));
    EXPECT_TRUE(h.HasMessage(unz::kErrTooLarge, "liar.txt"));
  }
}

TEST(EngineSafety, LargeDeclaredSizeOfALiarStreamIsBoundedToo) {
  // Declared beyond the whole-entry limit: the streaming path holds the same bound.
  ZipEntrySpec liar = Entry("liar.txt", std::string(40u << 20, 'q'));
  liar.stored_uncompressed_size = 17u << 20;
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({liar})), 1);
  EXPECT_EQ(std::filesystem::file_size(h.folder.Sub("out/liar.txt")), 17u << 20);
  EXPECT_TRUE(h.HasMessage(unz::kErrTooLarge, "liar.txt"));
}

}  // namespace
}  // namespace engine_test
