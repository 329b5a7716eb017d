// A document whose main part has a few bytes overwritten inside its compressed data: both programs
// bring back the text after the damage, report the gap and the CRC, and make up nothing (every
// word printed outside a marker is the document's, the paragraphs in their order). One flipped bit
// is put back: the text and the part come out exactly as from the intact document.
#include <random>
#include <set>
#include <sstream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/office_docs.h"

namespace e2e {
namespace {

using DamagedPart = ProgramTest;

const std::string kMarker = "\xEF\xBF\xBD";

// Paragraph i: its number, then words made of a few syllables, chosen with a fixed seed.
std::vector<std::string> Paragraphs(int count) {
  static const char* const kSyllables[] = {"ka",  "lo", "mi",  "ne",  "ter", "sal", "vo", "ri",
                                           "den", "ma", "pro", "con", "ti",  "on",  "al", "re"};
  std::mt19937 rng(11);
  std::vector<std::string> paragraphs;
  for (int i = 0; i < count; ++i) {
    std::string text = "Paragraph " + std::to_string(i);
    const int words = 4 + static_cast<int>(rng() % 10);
    for (int w = 0; w < words; ++w) {
      text += ' ';
      for (int s = 0, n = 1 + static_cast<int>(rng() % 3); s < n; ++s)
        text += kSyllables[rng() % 16];
    }
    paragraphs.push_back(text);
  }
  return paragraphs;
}

// Counts the words printed outside markers; false when one is not the document's, or a
// paragraph's number comes out of order.
bool KnownWords(const std::string& text, const std::vector<std::string>& paragraphs,
                std::size_t& printed) {
  std::set<std::string> vocabulary;
  for (const std::string& paragraph : paragraphs) {
    std::istringstream words(paragraph);
    for (std::string word; words >> word;) vocabulary.insert(word);
  }
  std::istringstream words(text);
  int last = -1;
  std::string previous;
  for (std::string word; words >> word; previous = word) {
    if (word.find(kMarker) != std::string::npos) continue;
    if (vocabulary.count(word) == 0) return false;
    ++printed;
    if (previous == "Paragraph") {
      const int number = std::stoi(word);
      if (number < last) return false;
      last = number;
    }
  }
  return true;
}

TEST_F(DamagedPart, TextAfterTheDamageComesBackAndNothingIsMadeUp) {
  constexpr int kParagraphs = 1500;
  const std::vector<std::string> paragraphs = Paragraphs(kParagraphs);
  std::string body;
  for (const std::string& text : paragraphs) body += test_support::WordParagraph(text);
  test_support::BuiltZip built = test_support::BuildZip(test_support::WordDocumentParts(body));
  const std::size_t document = 2;  // content types, package relationships, the document, ...
  const std::string name = "word/document.xml";
  const std::size_t data = built.local_header_offsets[document] + 30 + name.size();
  const std::size_t compressed = built.local_header_offsets[document + 1] - data;
  for (std::size_t i = 0; i < 16; ++i)
    built.bytes[data + compressed / 2 + i] =
        static_cast<char>(built.bytes[data + compressed / 2 + i] ^ 0x5C);
  Write("report.docx", built.bytes);

  const test_support::ProgramResult text = Docsalv({"-t", Work("report.docx")});
  EXPECT_EQ(text.exit_status, 0);
  const std::string damaged = "error:  compressed data of word/document.xml is damaged at offset ";
  ASSERT_EQ(text.out.rfind("Error occurred when extracting file(s)\r\n" + damaged, 0), 0u)
      << text.out.substr(0, 400);
  EXPECT_NE(text.out.find("bytes recovered and kept, unknown stretches marked\r\nerror:  bad CRC "),
            std::string::npos);
  std::size_t words = 0;
  for (const std::string& paragraph : paragraphs) {
    std::istringstream in(paragraph);
    for (std::string word; in >> word;) ++words;
  }
  const std::size_t begin = text.out.find("<Txt_Content_BEGIN");
  const std::size_t end = text.out.find("/Txt_Content_END>");
  ASSERT_LT(begin, end);
  const std::string between = text.out.substr(begin + 18, end - begin - 18);
  std::size_t printed = 0;
  ASSERT_TRUE(KnownWords(between, paragraphs, printed)) << between;
  // About half lie before the damage; most of the rest come back after it.
  EXPECT_GT(printed, words * 8 / 10) << printed << " of " << words;

  // barezip keeps the recovered part, every known stretch a piece of the original in order.
  const test_support::ProgramResult extract = Barezip({Work("report.docx"), name}, Work());
  EXPECT_NE(extract.out.find(damaged), std::string::npos) << extract.out;
  const std::string part = test_support::ReadFileBytes(Work(name));
  const std::string original = test_support::WordDocumentParts(body)[document].data;
  std::size_t at = 0;
  std::size_t from = 0;
  while (from < part.size()) {
    const std::size_t marker = part.find(kMarker, from);
    const std::string piece = part.substr(from, marker - from);
    const std::size_t found = original.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece.substr(0, 200);
    at = found + piece.size();
    if (marker == std::string::npos) break;
    from = marker + kMarker.size();
  }
  EXPECT_GT(part.size(), original.size() * 3 / 4);
}

TEST_F(DamagedPart, AFlippedBitIsPutBackAndTheDocumentComesOutWhole) {
  const std::vector<std::string> paragraphs = Paragraphs(300);
  std::string body;
  for (const std::string& text : paragraphs) body += test_support::WordParagraph(text);
  test_support::BuiltZip built = test_support::BuildZip(test_support::WordDocumentParts(body));
  Write("intact.docx", built.bytes);
  const std::size_t document = 2;
  const std::string name = "word/document.xml";
  const std::size_t data = built.local_header_offsets[document] + 30 + name.size();
  const std::size_t compressed = built.local_header_offsets[document + 1] - data;
  const std::size_t byte = compressed / 3;
  built.bytes[data + byte] = static_cast<char>(built.bytes[data + byte] ^ 0x04);
  Write("report.docx", built.bytes);
  const std::string original = test_support::WordDocumentParts(body)[document].data;
  const std::string report = "error:  compressed data of word/document.xml is damaged at offset " +
                             std::to_string(byte) + ": bit 2 was flipped and is put back; all " +
                             std::to_string(original.size()) + " bytes recovered, CRC matches\r\n";

  const test_support::ProgramResult intact = Docsalv({"-t", Work("intact.docx")});
  const test_support::ProgramResult text = Docsalv({"-t", Work("report.docx")});
  EXPECT_EQ(text.exit_status, 0);
  EXPECT_EQ(text.out, "Error occurred when extracting file(s)\r\n" + report + intact.out);

  const test_support::ProgramResult extract = Barezip({Work("report.docx"), name}, Work());
  EXPECT_NE(extract.out.find(report), std::string::npos) << extract.out;
  EXPECT_EQ(extract.out.find("bad CRC"), std::string::npos) << extract.out;
  EXPECT_EQ(test_support::ReadFileBytes(Work(name)), original);
}

}  // namespace
}  // namespace e2e
