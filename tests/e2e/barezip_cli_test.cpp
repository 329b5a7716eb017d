// barezip end to end: usage, argument roles, locations, and the selection kinds, compared on exact
// standard output and the exact tree of files written.
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

namespace e2e {
namespace {

using test_support::ZipBytes;
using test_support::ZipEntrySpec;
using FileList = std::vector<std::pair<std::string, std::string>>;

using BarezipCommandLine = ProgramTest;

// The names overlap on purpose: two readme files differ in case and folder, two gif files differ
// in extension case, and "word" is a file as well as the folder prefix of three entries. No case
// may select the file "word" together with an entry under "word/", because one path on disk cannot
// be both a file and a folder.
const std::vector<ZipEntrySpec> kEntries = {
    {"readme.txt", "root readme"},
    {"docs/ReadMe.TXT", "docs readme"},
    {"word/document.xml", "<w:document/>"},
    {"word/media/Image1.GIF", "gif one"},
    {"word/_rels/document.xml.rels", "<rels/>"},
    {"pictures/logo.gif", "gif two"},
    {"word", "file named word"},
    {"LICENSE", "no extension"},
};

// An empty argument list is what brings up the usage text. The comparison covers the whole output,
// so trailing spaces and every CR LF count.
TEST_F(BarezipCommandLine, UsageScreen) {
  const std::string expected =
      "          barezip unzipper\r\n"
      "Copyright (C) 2008-2026 Quenor, https://quenor.example/\r\n"
      "barezip 1.0.5, freeware, made for the readers of salvage.example.\r\n\r\n"
      "Usage: barezip \"File\" [\"Location\"] [\"Specified Files\"]\r\n\r\n"
      "\r\n"
      "Example 1:\r\n"
      "             barezip \"xxx.zip\" \"temp\"   \r\n"
      "This will extract all files to \"temp\" folder under directory where the archive is\r\n"
      "\r\n"
      "Example 2:\r\n"
      "             barezip \"/home/user/abc.zip\" \"readme.txt\" \"word/document.xml\"   \r\n"
      "This will extract all \"readme.txt\" files, \"document.xml\" will be extracted when found "
      "in folder \"word\" in contents of archive. Those files save to directory where the archive "
      "is.\r\n"
      "\r\n"
      "Example 3:\r\n"
      "             barezip xxx.docx TemFolder document.xml *.gif word/   \r\n"
      "This will extract all \"document.xml\" files and filenames with extension \"gif\". All "
      "files under folder \"word/\" will be extracted too. Those files save to \"TemFolder\" under "
      "directory where the archive is.\r\n";
  EXPECT_EQ(Barezip({}).out, expected);
}

// Files written below `folder` of the work tree, the archive itself left out.
FileList Extracted(const FileList& tree) {
  // FileList compares element by element, so order matters, and the order of Tree() is kept here.
  // The expected lists are written in byte order of the path: "word/_rels/document.xml.rels"
  // stands before "word/document.xml" because '_' sorts below 'd'.
  FileList out;
  for (const auto& f : tree)
    if (f.first != "a.zip") out.push_back(f);
  return out;
}

// Each row gives the specifications, the exact messages and the exact files. Many rows start with
// "x.txt", which matches nothing: a second argument without an extension, such as "word/" or "*",
// would be taken as the location, so "x.txt" fills that position and adds its own not-found
// message.
TEST_F(BarezipCommandLine, SelectionKinds) {
  struct Case {
    std::vector<std::string> specs;  // after the archive (and an optional location)
    std::string out;
    FileList files;
  };
  // The specification is echoed after this text exactly as it was typed, with its leading slash or
  // backslash.
  const std::string not_found =
      "Err: This specified file not found in contents of archive. Filename: ";
  const std::string dir_not_found =
      "Err: This specified directory not found in contents of archive. Directory name: ";
  const std::vector<Case> cases = {
      {{"README.TXT"}, "", {{"docs/ReadMe.TXT", "docs readme"}, {"readme.txt", "root readme"}}},
      {{"x.txt", "word/document.xml"},
       not_found + "x.txt\r\n",
       {{"word/document.xml", "<w:document/>"}}},
      {{"x.txt", "/word/document.xml"},
       not_found + "x.txt\r\n" + not_found + "/word/document.xml\r\n",
       {}},
      {{"x.txt", "word\\document.xml"},
       not_found + "x.txt\r\n" + not_found + "word\\document.xml\r\n",
       {}},
      {{"x.txt", "word/"},
       not_found + "x.txt\r\n",
       {{"word/_rels/document.xml.rels", "<rels/>"},
        {"word/document.xml", "<w:document/>"},
        {"word/media/Image1.GIF", "gif one"}}},
      {{"x.txt", "//word/"},
       not_found + "x.txt\r\n",
       {{"word/_rels/document.xml.rels", "<rels/>"},
        {"word/document.xml", "<w:document/>"},
        {"word/media/Image1.GIF", "gif one"}}},
      {{"x.txt", "word"}, not_found + "x.txt\r\n", {{"word", "file named word"}}},
      {{"*.GIF"}, "", {{"pictures/logo.gif", "gif two"}, {"word/media/Image1.GIF", "gif one"}}},
      {{"*abc.gif"}, "", {{"pictures/logo.gif", "gif two"}, {"word/media/Image1.GIF", "gif one"}}},
      {{"x.txt", "*"},
       not_found + "x.txt\r\n",
       {{"LICENSE", "no extension"}, {"word", "file named word"}}},
      {{"*.*"}, not_found + "*.*\r\n", {}},
      {{"word/*.xml"}, not_found + "word/*.xml\r\n", {}},
      {{"x.txt", "Nothing/"}, not_found + "x.txt\r\n" + dir_not_found + "Nothing/\r\n", {}},
      {{"document.xml", "word/"},
       "",
       {{"word/_rels/document.xml.rels", "<rels/>"},
        {"word/document.xml", "<w:document/>"},
        {"word/media/Image1.GIF", "gif one"}}},
  };
  for (const Case& c : cases) {
    // Without a location the entries land beside the archive, in the work folder itself, so files
    // left by the previous row would show up in this row's tree.
    std::filesystem::remove_all(Work());
    std::filesystem::create_directories(Work());
    Write("a.zip", ZipBytes(kEntries));
    std::vector<std::string> args = {Work("a.zip")};
    args.insert(args.end(), c.specs.begin(), c.specs.end());
    // The label joins the specifications, for example "[x.txt][word/]", because EXPECT_EQ lets the
    // loop go on and a failure has to tell which row it belongs to.
    std::string label;
    for (const std::string& s : c.specs) label += "[" + s + "]";
    EXPECT_EQ(Barezip(args).out, c.out) << label;
    EXPECT_EQ(Extracted(Tree()), c.files) << label;
  }
}

// A "*" never reaches a name part, so a stored name holding one is matched without it; in a
// folder part it stays.
TEST_F(BarezipCommandLine, StarsInStoredNames) {
  struct Case {
    std::string spec;
    std::string out;
    FileList files;
  };
  const std::string not_found =
      "Err: This specified file not found in contents of archive. Filename: ";
  // The star is dropped from the stored name but not from the specification, so "sub/a*b.txt" does
  // not even find the entry stored under that very name. "ab.txt" fits both sub/a*b.txt and
  // sub/ab.txt, yet only the content "plain" is written.
  const std::vector<Case> cases = {
      {"SUB/AB.TXT", "", {{"out/sub/ab.txt", "plain"}}},
      {"ab.txt", "", {{"out/sub/ab.txt", "plain"}}},
      {"sub/a*b.txt", not_found + "sub/a*b.txt\r\n", {}},
      {"a*b.txt", not_found + "a*b.txt\r\n", {}},
      {"x*/c.txt", "", {{"out/x*/c.txt", "c"}}},
      {"x*/", "", {{"out/x*/c.txt", "c"}}},
      {"*.txt", "", {{"out/sub/ab.txt", "plain"}, {"out/x*/c.txt", "c"}}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Work());
    std::filesystem::create_directories(Work());
    // The starred entry comes before sub/ab.txt and has different content, so a mix-up between the
    // two would show as "ab" instead of "plain".
    Write("a.zip", ZipBytes({{"sub/a*b.txt", "ab"}, {"x*/c.txt", "c"}, {"sub/ab.txt", "plain"}}));
    EXPECT_EQ(Barezip({Work("a.zip"), "out", c.spec}).out, c.out) << c.spec;
    EXPECT_EQ(Extracted(Tree()), c.files) << c.spec;
  }
  // The selection finds the name without its "*" (no message); the engine, which takes stored
  // names whole, has no entry of that name to write.
  std::filesystem::remove_all(Work());
  std::filesystem::create_directories(Work());
  Write("a.zip", ZipBytes({{"sub/a*b.txt", "ab"}}));
  EXPECT_EQ(Barezip({Work("a.zip"), "out", "sub/ab.txt"}).out, "");
  EXPECT_EQ(Barezip({Work("a.zip"), "out", "ab.txt"}).out, "");
}

// The steps share one work tree, so each one writes to a place of its own (out, elsewhere, rel,
// then beside the archive). A file left by an earlier step therefore cannot satisfy a later check.
TEST_F(BarezipCommandLine, LocationsAndArchiveLookup) {
  Write("data/a.zip", ZipBytes({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
  // Position 2 without an extension is the location, created below the archive's folder.
  EXPECT_EQ(Barezip({Work("data/a.zip"), "out"}).out, "");
  EXPECT_EQ(test_support::ReadFileBytes(Work("data/out/sub/b.txt")), "beta");
  // An absolute location is used as it stands.
  EXPECT_EQ(Barezip({Work("data/a.zip"), Work("elsewhere")}).out, "");
  EXPECT_EQ(test_support::ReadFileBytes(Work("elsewhere/a.txt")), "alpha");
  // A relative archive path works from any folder.
  EXPECT_EQ(Barezip({"data/a.zip", "rel"}).out, "");
  // The location is resolved against the archive's folder and not the current one: "rel" ends up
  // as data/rel.
  EXPECT_EQ(test_support::ReadFileBytes(Work("data/rel/a.txt")), "alpha");
  // With an extension, position 2 is a specification and the entries go beside the archive.
  EXPECT_EQ(Barezip({Work("data/a.zip"), "my.files"}).out,
            "Err: This specified file not found in contents of archive. Filename: my.files\r\n");
  // A bare name finds the entry in any folder, and the stored folder is kept when writing, hence
  // data/sub/b.txt.
  EXPECT_EQ(Barezip({Work("data/a.zip"), "b.txt"}).out, "");
  EXPECT_EQ(test_support::ReadFileBytes(Work("data/sub/b.txt")), "beta");
}

TEST_F(BarezipCommandLine, Failures) {
  Write("data/a.zip", ZipBytes({{"a.txt", "alpha"}}));
  // A plain file at this path makes it impossible to create a folder either there or below it; the
  // last two rows rely on that.
  Write("blocker", "a file where a folder should be");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // These messages end without a line break, unlike the selection messages. Work("data") exists
  // but is a folder, which counts as not found. The directory message shows the location with a
  // slash added at its end.
  const std::vector<Case> cases = {
      {{"a.zip"}, "Err: The file not found."},  // bare name: looked for in the program folder
      {{Work("missing.zip"), "out"}, "Err: The file not found."},
      {{Work("data")}, "Err: The file not found."},
      {{Work("data/a.zip"), Work("blocker/out")},
       "Err: Failing to create directory \" " + Work("blocker/out") +
           "/ \". Please check that it is valid path if using specified location."},
      {{Work("data/a.zip"), Work("blocker")},
       "Err: Failing to create directory \" " + Work("blocker") +
           "/ \". Please check that it is valid path if using specified location."},
  };
  for (const Case& c : cases) EXPECT_EQ(Barezip(c.args).out, c.out) << c.args[0];
  // The row with missing.zip names the location "out", which would lie beside that path, in the
  // work folder.
  EXPECT_FALSE(std::filesystem::exists(Work("out")));  // a failure at argument 1 creates nothing
  EXPECT_FALSE(std::filesystem::exists(Work("data/out")));
}

// Specifications are matched while the directory is read; entries recovered from local headers
// after the directory broke off (or with no directory at all) must be matched just the same.
TEST_F(BarezipCommandLine, SelectionReachesRecoveredEntries) {
  // The order of the entries matters: the damage below is placed by counting headers, and the
  // selected entries lie on both sides of it.
  const std::string whole = ZipBytes({{"a/one.txt", "1"},
                                      {"b/two.txt", "2"},
                                      {"a/three.txt", "3"},
                                      {"c/Four.TXT", "4"},
                                      {"five.txt", "5"}});
  // This is the signature of a central directory header, so the first hit is where the directory
  // starts, right after the last local entry.
  const std::size_t directory = whole.find("PK\x01\x02");
  std::size_t third = directory;
  // Adding 4 steps over the signature just found. Two rounds lead from the first header to the
  // third, the one for a/three.txt.
  for (int i = 0; i < 2; ++i) third = whole.find("PK\x01\x02", third + 4);
  std::string broken_third = whole;
  // Replacing one byte keeps the length, so all offsets stay valid. Two headers remain readable
  // and the other three entries must come from their local headers, which gives the 3 in the
  // report.
  broken_third[third] = 'X';
  struct Case {
    std::string label;
    std::string bytes;
    std::string report;  // the listing's lines before the selection's
  };
  const std::vector<Case> cases = {
      {"broken after two", broken_third,
       "A central header signature is wrong\r\nEntries recovered from local headers: 3\r\n"},
      {"no directory", whole.substr(0, directory + 10),
       "This archive is not a valid Zip archive\r\nEntries recovered from local headers: 5\r\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Work());
    std::filesystem::create_directories(Work());
    Write("a.zip", c.bytes);
    // "ONE.txt" tests case, "c/" a folder, and the repeated "a/three.txt" must neither write twice
    // nor add a message. b/two.txt and five.txt are not asked for and must stay absent.
    const test_support::ProgramResult r = Barezip(
        {Work("a.zip"), "out", "ONE.txt", "nothing.txt", "a/three.txt", "c/", "a/three.txt"});
    // Only the text before the extraction error block is compared. If there is no such block, find
    // returns npos and substr keeps the whole output.
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\nError occurred")),
              c.report +
                  "Err: This specified file not found in contents of archive. Filename: "
                  "nothing.txt\r\n")
        << c.label;
    EXPECT_EQ(Extracted(Tree()),
              (FileList{{"out/a/one.txt", "1"}, {"out/a/three.txt", "3"}, {"out/c/Four.TXT", "4"}}))
        << c.label;
  }
}

TEST_F(BarezipCommandLine, EntriesLeavingTheTargetAreRefusedOthersExtracted) {
  // From data/out the first name would climb to data/escape.txt, and the second is absolute. The
  // good entry comes last, so it also shows that extraction goes on after a refusal.
  Write("data/a.zip",
        ZipBytes({{"../escape.txt", "bad"}, {"/tmp/abs.txt", "bad"}, {"ok.txt", "good"}}));
  test_support::ProgramResult r = Barezip({Work("data/a.zip"), "out"});
  EXPECT_NE(r.out.find("\r\nError occurred when extracting file(s)\r\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(test_support::ReadFileBytes(Work("data/out/ok.txt")), "good");
  EXPECT_FALSE(std::filesystem::exists(Work("data/escape.txt")));
  // The absolute name must not be turned into a path below the target either.
  EXPECT_FALSE(std::filesystem::exists(Work("data/out/tmp/abs.txt")));
}

}  // namespace
}  // namespace e2e
