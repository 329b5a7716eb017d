// Both programs on hostile and unlucky file systems: links around the target folder, hard links
// and FIFOs at output names, a full disk, vast output from a tiny workbook, two runs at once,
// control bytes in stored names, a reader that goes away and a termination request mid-run.
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/office_docs.h"
#include "tests/support/split_archive.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::ZipBytes;
using test_support::ZipEntrySpec;
using FileList = std::vector<std::pair<std::string, std::string>>;

using UnhappyPaths = ProgramTest;

// The dimension is given apart from the rows, so a test can declare a range that the stored rows
// do not fill.
std::string SheetXml(const std::string& dimension, const std::string& rows) {
  return "<?xml version=\"1.0\"?><worksheet><dimension ref=\"" + dimension + "\"/><sheetData>" +
         rows + "</sheetData></worksheet>";
}

// With shared set, the value is an index into the shared strings: Cell("A1", "0", true) refers to
// the first of them.
std::string Cell(const std::string& ref, const std::string& value, bool shared = false) {
  return "<c r=\"" + ref + "\"" + (shared ? " t=\"s\"" : "") + "><v>" + value + "</v></c>";
}

// Files below `folder` whose names begin ".~": the temporary files of a run.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder) {
  std::vector<std::string> found;
  // A name counts when ".~" is found at position 0. Subfolders are searched too, because parts are
  // extracted below the document's folder.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().rfind(".~", 0) == 0) found.push_back(entry.path());
  return found;
}

// Gives a run enough text that it is still writing when a reader leaves or a second run starts.
std::string LongDocument() {
  std::string body;
  for (int i = 0; i < 3000; ++i)
    body += test_support::WordParagraph("Paragraph " + std::to_string(i) + " of the long text");
  return ZipBytes(test_support::WordDocumentParts(body));
}

// Each document goes through two stages: first a file behind the link carries the name of a part,
// then the folder behind the link is empty. In both, the outside folder must stay as it was.
TEST_F(UnhappyPaths, PartFoldersLinkedOutsideAreNeitherEmptiedNorWritten) {
  struct Case {
    std::string document;
    std::vector<ZipEntrySpec> parts;
    std::string linked_folder;  // below the document's folder
    std::string outside_file;   // a name the archive also stores in the linked folder
  };
  const Case cases[] = {
      {"report.docx", test_support::WordDocumentParts(test_support::WordParagraph("Hi")), "word",
       "document.xml"},
      {"deck.pptx", test_support::PresentationParts({"<p:sld><a:t>One</a:t></p:sld>"}),
       "ppt/slides", "slide1.xml"},
      {"book.xlsx",
       [] {
         // The picture is added to the generated parts so that the archive has an entry for the
         // linked media folder.
         auto parts = test_support::WorkbookParts({"Data"}, {}, {SheetXml("A1", "")});
         parts.push_back({"xl/media/image1.png", "png bytes"});
         return parts;
       }(),
       "xl/media", "image1.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // For report.docx this gives the folder "report" and the outside folder "outside-report", so
    // the three cases do not meet.
    const std::string folder = Work(fs::path(c.document).stem().string());
    const std::string outside = Work("outside-" + fs::path(c.document).stem().string());
    // Creates the folders above the link but not the link's own name, which has to be free for the
    // symbolic link made below. For "ppt/slides" that is deck/ppt.
    fs::create_directories(fs::path(folder + "/" + c.linked_folder).parent_path());
    fs::create_directories(outside);
    test_support::WriteFileBytes(folder + "/" + c.document, ZipBytes(c.parts));
    test_support::WriteFileBytes(outside + "/" + c.outside_file, "not the document's");
    fs::create_directory_symlink(outside, folder + "/" + c.linked_folder);

    // A copy reachable only through the link cannot be deleted: nothing is extracted at all.
    const std::string shown = folder + "/" + c.linked_folder + "/" + c.outside_file;
    EXPECT_EQ(Docsalv({"-t", folder + "/" + c.document}).out,
              "Err: Failing to delete the existed file: " + shown +
                  ". Extracting has been terminated.\r\n");
    // The file keeps its contents, and no other part was written next to it.
    EXPECT_EQ(test_support::ListTree(outside), (FileList{{c.outside_file, "not the document's"}}));

    // Without such a copy, the engine refuses to write through the link.
    fs::remove(outside + "/" + c.outside_file);
    // The output is not compared here; what counts is that nothing arrived behind the link.
    Docsalv({"-t", folder + "/" + c.document});
    EXPECT_TRUE(fs::is_empty(outside));
  }
}

TEST_F(UnhappyPaths, OutputNamesAreReplacedNeverWrittenInPlace) {
  Write("a.zip", ZipBytes({{"notes.txt", "from the archive"}, {"link.txt", "new link text"}}));
  Write("keep.txt", "another name of the old file");
  // Both names now share one file. Writing into notes.txt in place would change keep.txt as well.
  fs::create_hard_link(Work("keep.txt"), Work("notes.txt"));
  // The target lies beside the work folder, so a write that followed the link would leave the
  // folder of the extraction.
  Write("../target.txt", "what the link points to");
  fs::create_symlink(root_.Sub("target.txt"), Work("link.txt"));
  EXPECT_EQ(Barezip({Work("a.zip")}).out, "");
  EXPECT_EQ(ReadFileBytes(Work("notes.txt")), "from the archive");
  EXPECT_EQ(ReadFileBytes(Work("keep.txt")), "another name of the old file");
  // The link itself was replaced by an ordinary file, so its target keeps the old text.
  EXPECT_FALSE(fs::is_symlink(Work("link.txt")));
  EXPECT_EQ(ReadFileBytes(Work("link.txt")), "new link text");
  EXPECT_EQ(ReadFileBytes(root_.Sub("target.txt")), "what the link points to");
}

TEST_F(UnhappyPaths, FifosAndHugeSettingsFilesNeverHoldARunUp) {
  const std::string settings = root_.Sub("config/home/quenor-orvane/current-user.ini");
  fs::create_directories(fs::path(settings).parent_path());
  // Opening a FIFO for reading normally waits until a writer opens it, and here none does. A
  // program that opened its settings in the plain way would hang.
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  const std::string machine = root_.Sub("config/etc/quenor-orvane/local-machine.ini");
  fs::create_directories(fs::path(machine).parent_path());
  // The comma expression creates the empty file before it is resized. The size is 30 × 2^30 bytes,
  // about 32 GB, which takes hardly any disk space where sparse files are supported but could not
  // sensibly be read into memory.
  fs::resize_file((test_support::WriteFileBytes(machine, ""), machine), std::uintmax_t{30} << 30);

  Write("a.zip", ZipBytes({{"notes.txt", "text"}, {"other.txt", "other"}}));
  ASSERT_EQ(::mkfifo(Work("notes.txt").c_str(), 0600), 0);
  test_support::ProgramRun run = Prepare("barezip", {Work("a.zip")});
  // Turns a hang into a failed check after 30 seconds.
  run.timeout_ms = 30000;
  test_support::ProgramResult result = test_support::RunProgram(run);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, "\r\nError occurred when extracting file(s)\r\nerror:  cannot create " +
                            Work("notes.txt") + " (not a regular file)\r\n");
  EXPECT_TRUE(fs::is_fifo(Work("notes.txt")));
  // The entry after the FIFO is still extracted, so the refusal concerns one name and not the run.
  EXPECT_EQ(ReadFileBytes(Work("other.txt")), "other");

  Write("book.xlsx",
        ZipBytes(test_support::WorkbookParts(
            {"Data"}, {}, {SheetXml("A1", "<row r=\"1\">" + Cell("A1", "7") + "</row>")})));
  // The CSV takes its name from the sheet, so the FIFO sits exactly where the output has to go.
  ASSERT_EQ(::mkfifo(Work("Data.csv").c_str(), 0600), 0);
  run = Prepare("docsalv", {"-t", Work("book.xlsx")});
  run.timeout_ms = 30000;
  result = test_support::RunProgram(run);
  EXPECT_FALSE(result.timed_out);
  // The 100 dots of progress are printed before the CSV is opened, so the error follows them on
  // the same line.
  EXPECT_EQ(result.out, std::string(100, '.') + "Error occurred when trying to open " +
                            Work("Data.csv") + "\r\nError # File access denied\r\n");
  EXPECT_TRUE(fs::is_fifo(Work("Data.csv")));
}

TEST_F(UnhappyPaths, FullDiskKeepsTheEarlierCopyAndSaysWhatFailed) {
  // The full disk is imitated by a limit of 262,144 bytes on the size of a file, which is why the
  // reported reason is "File too large". Both large entries are twice that size.
  constexpr std::uint64_t kLimit = 256 * 1024;
  // An entry larger than the disk takes: the earlier copy stays, the next entry is extracted.
  // Deflated data is written by the engine; stored data is copied by the kernel.
  Write("a.zip",
        ZipBytes({{"big.bin", std::string(kLimit * 2, 'b')},
                  {.name = "stored.bin", .data = std::string(kLimit * 2, 's'), .method = 0},
                  {"small.txt", "small"}}));
  Write("big.bin", "earlier copy");
  test_support::ProgramRun run = Prepare("barezip", {Work("a.zip")});
  run.file_size_limit = kLimit;
  test_support::ProgramResult result = test_support::RunProgram(run);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "\r\nError occurred when extracting file(s)\r\nerror:  cannot write " +
                            Work("big.bin") + " (File too large)\r\nerror:  cannot write " +
                            Work("stored.bin") + " (File too large)\r\n");
  // The failed write went elsewhere first, so the old file was not cut short. For stored.bin,
  // which had no earlier copy, nothing may remain.
  EXPECT_EQ(ReadFileBytes(Work("big.bin")), "earlier copy");
  EXPECT_FALSE(fs::exists(Work("stored.bin")));
  EXPECT_EQ(ReadFileBytes(Work("small.txt")), "small");

  // A sheet whose CSV runs out of room: reported, the earlier CSV kept, the next sheet written.
  const std::string text(20000, 't');
  // Forty cells refer to one string of 20,000 characters. The CSV would need over 800,000 bytes,
  // well past the limit, while the sheet's own XML stays small enough to be extracted.
  std::string rows;
  for (int r = 1; r <= 40; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\">" +
            Cell(std::string("A").append(std::to_string(r)), "0", true) + "</row>";
  Write("book.xlsx", ZipBytes(test_support::WorkbookParts(
                         {"Long", "Short"}, {text},
                         {SheetXml("A1:A40", rows),
                          SheetXml("A1", "<row r=\"1\">" + Cell("A1", "5") + "</row>")})));
  Write("Long.csv", "earlier CSV");
  run = Prepare("docsalv", {"-t", Work("book.xlsx")});
  run.file_size_limit = kLimit;
  result = test_support::RunProgram(run);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("Error occurred when trying to open " + Work("Long.csv") +
                            "\r\nError # File too large\r\n"),
            std::string::npos)
      << result.out;
  // The failure is confined to the first sheet: its old CSV survives, and the second sheet is
  // written in full.
  EXPECT_EQ(ReadFileBytes(Work("Long.csv")), "earlier CSV");
  EXPECT_EQ(ReadFileBytes(Work("Short.csv")), "5,\r\n");
  EXPECT_EQ(TemporaryFilesBelow(Work()), std::vector<std::string>{});
}

TEST_F(UnhappyPaths, TinyWorkbookCannotAskForGigabytesOfCommas) {
  // "Far" stores one value in the very last cell, so all lines before it would have to be written:
  // 1,048,576 × 16,386 + 1 = 17,181,966,337 bytes. "Wide" declares the same range but stores only
  // row 1. "Near" stands between them to show that the run goes on after a refusal.
  Write("far.xlsx",
        ZipBytes(test_support::WorkbookParts(
            {"Far", "Near", "Wide"}, {},
            {SheetXml("XFD1048576", "<row r=\"1048576\">" + Cell("XFD1048576", "1") + "</row>"),
             SheetXml("A1", "<row r=\"1\">" + Cell("A1", "2") + "</row>"),
             SheetXml("A1:XFD1048576", "<row r=\"1\">" + Cell("A1", "3") + "</row>")})));
  const std::string out = Docsalv({"-t", Work("far.xlsx")}).out;
  // 1,048,576 lines of 16,384 commas and a line end, and the value.
  EXPECT_NE(out.find("Err: CSV output of sheet \"Far\" stopped: it would take 17181966337 bytes, "
                     "past the limit of 1073741824 bytes (1 GiB, or 1000 times the size of the "
                     "document when that is larger); nothing written to " +
                     Work("Far.csv") + "\r\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(Work("Far.csv")));
  EXPECT_EQ(ReadFileBytes(Work("Near.csv")), "2,\r\n");
  // The declared columns are filled with commas, but no lines follow the last stored row. That
  // makes 1 + 16,384 + 2 bytes, far below the limit, so a large declared range alone is not
  // refused.
  EXPECT_EQ(ReadFileBytes(Work("Wide.csv")), "3" + std::string(16384, ',') + "\r\n");
}

TEST_F(UnhappyPaths, TwoRunsAtOnceEachGiveWhatARunAloneGives) {
  Write("doc/long.docx", LongDocument());
  std::string rows;
  for (int r = 1; r <= 3000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\">" +
            Cell(std::string("A").append(std::to_string(r)), "0", true) +
            Cell(std::string("B").append(std::to_string(r)), std::to_string(r)) + "</row>";
  Write("book/book.xlsx",
        ZipBytes(test_support::WorkbookParts(
            {"One", "Two"}, {"shared"}, {SheetXml("A1:B3000", rows), SheetXml("A1:B3000", rows)})));
  for (const std::string& document : {Work("doc/long.docx"), Work("book/book.xlsx")}) {
    SCOPED_TRACE(document);
    // A run alone supplies both references: the output and the complete set of files, with the
    // extracted parts among them.
    const std::string alone = Docsalv({"-t", document}).out;
    const FileList tree = Tree();
    // How far two runs overlap depends on timing, so several rounds give a clash more chances to
    // appear.
    for (int round = 0; round < 4; ++round) {
      test_support::ProgramResult first, second;
      // The thread writes into "first" by reference, so the result may be read only after the
      // join. The other run goes on in this thread meanwhile.
      std::thread other([&] {
        first = test_support::RunProgram(Prepare("docsalv", {"-t", document}));
      });
      second = test_support::RunProgram(Prepare("docsalv", {"-t", document}));
      other.join();
      EXPECT_EQ(first.out, alone);
      EXPECT_EQ(second.out, alone);
      // Comparing the whole tree also catches temporary files left behind by either run.
      EXPECT_EQ(Tree(), tree);
    }
  }
}

TEST_F(UnhappyPaths, ControlBytesOfStoredNamesAreShownEscaped) {
  // The second name is built with its length, 13, because a plain C string would end at the zero
  // byte and store just "cut".
  Write("a.zip", ZipBytes({{"../\x1b]0;title\x07.txt", "x"},
                           {std::string("cut\0short.txt", 13), "y"},
                           {"fine.txt", "z"}}));
  // Control bytes are shown as a caret and the character 0x40 higher: 0x1B becomes ^[, 0x07
  // becomes ^G and zero becomes ^@. A terminal therefore shows the name and does not obey it.
  EXPECT_EQ(Barezip({Work("a.zip")}).out,
            "\r\nError occurred when extracting file(s)\r\n"
            "skipping: ../^[]0;title^G.txt  name is absolute, has a drive or \"..\" (outside the "
            "target folder)\r\n"
            "skipping: cut^@short.txt  name is absolute, has a drive or \"..\" (outside the target "
            "folder)\r\n");
  EXPECT_EQ(ReadFileBytes(Work("fine.txt")), "z");
}

TEST_F(UnhappyPaths, AReaderThatGoesAwayEndsTheRunQuietly) {
  Write("long.docx", LongDocument());
  test_support::ProgramRun run = Prepare("docsalv", {"-t", Work("long.docx")});
  // Output is taken up to the first byte, while the document has thousands of paragraphs still to
  // print.
  run.stdout_limit = 1;
  const test_support::ProgramResult result = test_support::RunProgram(run);
  // A status of 0 means that the run ended by itself and was not killed by the signal for a broken
  // pipe.
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.size(), 1u);
}

TEST_F(UnhappyPaths, TerminationLeavesNoTemporaryFileBehind) {
  // The 150,000 rows keep both the extraction and the conversion busy long enough for their
  // temporary files to be seen.
  std::string rows;
  for (int r = 1; r <= 150000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\">" + Cell("A" + n, n) + Cell("B" + n, "0", true) + "</row>";
  }
  Write("book.xlsx",
        ZipBytes(test_support::WorkbookParts({"Data"}, {"text"}, {SheetXml("A1:B150000", rows)})));
  struct Case {
    const char* when;
    std::string suffix;  // of the temporary file whose appearance sends the signal
  };
  // An empty suffix accepts the first temporary file of any kind, which appears during extraction.
  // Waiting for ".csv" lets the extraction pass and stops the run in the conversion.
  for (const Case& c : {Case{"while extracting", ""}, Case{"while converting", ".csv"}}) {
    SCOPED_TRACE(c.when);
    // Removes the parts extracted in the round before, so both rounds start from the workbook
    // alone.
    fs::remove_all(Work("xl"));
    test_support::ProgramRun run = Prepare("docsalv", {"-t", Work("book.xlsx")});
    // Runs while the program is working, and a true result asks for the termination. It refers to
    // c and to the fixture, which both outlive the run.
    run.terminate_when = [this, &c] {
      for (const std::string& path : TemporaryFilesBelow(Work()))
        if (c.suffix.empty() || path.ends_with(c.suffix)) return true;
      return false;
    };
    const test_support::ProgramResult result = test_support::RunProgram(run);
    // 128 plus the signal number is the usual status for a run ended by a signal, here 128 + 15 =
    // 143.
    EXPECT_EQ(result.exit_status, 128 + SIGTERM);
    EXPECT_EQ(TemporaryFilesBelow(Work()), std::vector<std::string>{});
    // A CSV that was not finished must not appear under its final name.
    EXPECT_FALSE(fs::exists(Work("Data.csv")));
  }
}

TEST_F(UnhappyPaths, SplitSetIsJoinedOnceInTheTemporaryFolderAndTheCopyRemoved) {
  // Method 0 stores the data as it is. Deflated, 5,000 repeated digits would shrink to a few bytes
  // and leave too little to split.
  const auto built =
      test_support::BuildZip({{.name = "one.txt", .data = std::string(3000, '1'), .method = 0},
                              {.name = "two.txt", .data = std::string(2000, '2'), .method = 0}});
  fs::create_directories(Work("set"));
  const auto parts = test_support::WriteSplitArchive(Work("set"), "set", built, {1000, 2500});
  // The last part is the one to pass because the end record of a ZIP archive is there. Without a
  // target folder the files land beside the set, although the run starts in the work folder.
  EXPECT_EQ(Barezip({parts.back()}).out, "");
  EXPECT_EQ(ReadFileBytes(Work("set/one.txt")), std::string(3000, '1'));
  EXPECT_EQ(ReadFileBytes(Work("set/two.txt")), std::string(2000, '2'));
  // The joined copy was made here, so an empty folder shows that it was removed again.
  EXPECT_TRUE(fs::is_empty(root_.Sub("tmp")));

  // Without the temporary folder the copy cannot be made; the listing never needed it.
  test_support::ProgramRun run = Prepare("barezip", {parts.back(), "again"});
  // This folder does not exist, so the joined copy cannot be created and the extraction has
  // nothing to read.
  run.temp_folder = root_.Sub("tmp/missing");
  // The same message is expected twice: once when the copy fails, and again in the list of errors
  // at the end.
  EXPECT_EQ(test_support::RunProgram(run).out,
            "Cannot make the joined copy of the multi-disk set in " + root_.Sub("tmp/missing") +
                ": No such file or directory\r\n\r\nError occurred when extracting file(s)\r\n"
                "Cannot make the joined copy of the multi-disk set in " +
                root_.Sub("tmp/missing") + ": No such file or directory\r\n");
  EXPECT_FALSE(fs::exists(Work("set/again/one.txt")));
}

}  // namespace
}  // namespace e2e
