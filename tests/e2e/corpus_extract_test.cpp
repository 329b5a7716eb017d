// docsalv -x over every real document of the shared corpus: the parts the selection names are on
// disk and byte-identical to the archive's entries. Skips when the corpus is absent.
#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/corpus.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string CorpusFolder() { return test_support::CorpusFolder().string(); }

// Returns the standard output of a shell command, byte for byte, zeros included. The exit status
// is dropped, so a command that fails silently and one that prints nothing both give an empty
// string.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes above 127 can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The entries the Office selection asks for, found in the archive's own listing.
std::vector<std::string> SelectedEntries(const std::vector<std::string>& names,
                                         const std::string& ext) {
  // Names are compared in lower case but returned as stored, since the caller uses them both as
  // unzip arguments and as paths on disk.
  std::vector<std::string> selected;
  for (const std::string& name : names) {
    if (name.empty() || name.back() == '/') continue;
    // For a name without a slash rfind gives npos, and adding 1 wraps to 0, so the folder is
    // empty. The folder is compared whole: "ppt/slides/_rels/a.rels" is not in "ppt/slides/".
    const std::string folder = Lower(name.substr(0, name.rfind('/') + 1));
    const bool take =
        ext == ".docx"
            ? (Lower(name) == "word/document.xml" || Lower(name) == "word/_rels/document.xml.rels")
        : ext == ".pptx"
            ? folder == "ppt/slides/"
            : (folder == "xl/worksheets/" || folder == "xl/worksheets/_rels/" ||
               folder == "xl/media/" || folder == "xl/drawings/" ||
               folder == "xl/drawings/_rels/" || Lower(name) == "xl/sharedstrings.xml" ||
               Lower(name) == "xl/workbook.xml");
    // unzip reads a member argument as a pattern, so a name with a star could bring back other
    // entries as well.
    if (take && name.find('*') == std::string::npos) selected.push_back(name);
  }
  return selected;
}

using CorpusExtract = ProgramTest;

TEST_F(CorpusExtract, SelectedPartsLandIdenticalToTheArchiveEntries) {
  const std::string corpus = CorpusFolder();
  if (!fs::is_directory(corpus))
    GTEST_SKIP() << "corpus not found at " << corpus << " (set DOCSALV_CORPUS)";
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "the unzip program is missing";
  int documents = 0;
  for (const auto& item : fs::recursive_directory_iterator(corpus)) {
    const std::string ext = Lower(item.path().extension().string());
    if (ext != ".docx" && ext != ".pptx" && ext != ".xlsx") continue;
    const std::string source = item.path().string();
    // Encrypted workbooks are not zip archives at all; unzip -Z1 lists nothing for them.
    std::vector<std::string> names;
    std::string listing = Capture("unzip -Z1 " + Quoted(source) + " 2>/dev/null");
    // A last line without a newline is kept: for "a\nb" the second search gives npos, substr takes
    // the rest, and start moves to the end of the listing.
    for (std::size_t start = 0; start < listing.size();) {
      std::size_t end = listing.find('\n', start);
      names.push_back(listing.substr(start, end - start));
      start = end == std::string::npos ? listing.size() : end + 1;
    }
    // A numbered folder for each document keeps files of the same name from different corpus
    // folders apart.
    const fs::path folder = fs::path(Work()) / std::to_string(documents++);
    fs::create_directories(folder);
    const fs::path copy = folder / item.path().filename();
    // The program runs on a copy because the parts are written beside the document, and the corpus
    // must stay unchanged.
    fs::copy_file(item.path(), copy);
    Docsalv({"-x", copy.string()});
    for (const std::string& entry : SelectedEntries(names, ext)) {
      const std::string expected = Capture("unzip -p " + Quoted(source) + " " + Quoted(entry));
      const fs::path on_disk = folder / entry;
      // A missing part ends the whole test here, while differing content is recorded and the loop
      // goes on.
      ASSERT_TRUE(fs::exists(on_disk)) << source << " : " << entry;
      EXPECT_EQ(test_support::ReadFileBytes(on_disk.string()), expected)
          << source << " : " << entry;
    }
  }
  // A corpus folder without a single Office document fails instead of passing with nothing
  // compared.
  EXPECT_GT(documents, 0);
}

}  // namespace
}  // namespace e2e
