// Documents whose central directory is present but wrong while their data is intact: the local
// headers are trusted for the entries the directory misplaces, and the text comes out whole.
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/office_docs.h"

namespace e2e {
namespace {

using test_support::BuiltZip;

using DirectoryLies = ProgramTest;

// These offsets count from the start of the record they belong to: a central header, a local
// header or the end record. The lies add them to the record positions that BuildZip reports.
constexpr std::size_t kCentralCompressedSize = 20;
constexpr std::size_t kCentralOffset = 42;
constexpr std::size_t kLocalCompressedSize = 18;
constexpr std::size_t kEndCounts = 8;  // entries on this disk, then in all
constexpr std::size_t kEndDirectorySize = 12;
constexpr std::size_t kEndDirectoryOffset = 16;

// Reads four little-endian bytes, so 10 27 00 00 gives 0x2710, or 10000. Each char goes through
// uint8_t first because a signed char such as 0xF0 would extend its sign over the higher bytes.
// The caller keeps at + 3 inside the string.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint8_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
}

// Makes the lie relative to the true value, so a test need not know the size or offset it
// falsifies.
void Grow(std::string& bytes, std::size_t at, std::uint32_t by) {
  test_support::PutLe32(bytes, at, Le32(bytes, at) + by);
}

TEST_F(DirectoryLies, LocalHeadersAreTrustedWhereTheDirectoryIsWrong) {
  std::string body;
  for (int i = 0; i < 50; ++i)
    body += test_support::WordParagraph("Paragraph " + std::to_string(i));
  const BuiltZip built = test_support::BuildZip(test_support::WordDocumentParts(body));
  // The parts: content types, package relationships, the document, its relationships.
  const std::size_t document = 2;
  Write("intact/report.docx", built.bytes);
  const std::string text = Docsalv({"-t", Work("intact/report.docx")}).out;
  // Number 49 is the last of the 50 paragraphs, so finding it shows that the reference text is
  // complete. Without this stop, every lie could match an empty text.
  ASSERT_NE(text.find("Paragraph 49"), std::string::npos);

  struct Lie {
    const char* what;
    std::function<void(std::string&)> tell;
    // An "@" here stands for the document's path, which is known only once the loop has chosen the
    // folder.
    std::string messages;  // printed before the text
  };
  const std::string recovered_note = "error:  damaged central directory in ";
  const std::vector<Lie> lies = {
      {"count of 0",
       [&](std::string& b) {
         // Both two-byte counts are cleared, while the directory's size and offset stay true, and
         // no message is expected.
         test_support::PutLe16(b, built.end_record_offset + kEndCounts, 0);
         test_support::PutLe16(b, built.end_record_offset + kEndCounts + 2, 0);
       },
       ""},
      {"no directory at all in the end record",
       [&](std::string& b) {
         test_support::PutLe16(b, built.end_record_offset + kEndCounts, 0);
         test_support::PutLe16(b, built.end_record_offset + kEndCounts + 2, 0);
         // A size of 0 and an offset equal to the end record's own position describe an empty
         // directory in a consistent way. All four parts must then come from their local headers.
         test_support::PutLe32(b, built.end_record_offset + kEndDirectorySize, 0);
         test_support::PutLe32(b, built.end_record_offset + kEndDirectoryOffset,
                               static_cast<std::uint32_t>(built.end_record_offset));
       },
       "Entries recovered from local headers: 4\r\nError occurred when extracting file(s)\r\n" +
           recovered_note + "@; 4 entries recovered from their local headers\r\n"},
      {"directory offset wrong, no prefix",
       [&](std::string& b) { Grow(b, built.end_record_offset + kEndDirectoryOffset, 100); },
       "Warning - Error in zip structure!\r\nError occurred when extracting file(s)\r\n" +
           recovered_note + "@; 2 entries recovered from their local headers\r\n"},
      {"compressed size runs into the next local header",
       [&](std::string& b) {
         // Both headers grow by the same 40 bytes, so comparing one with the other cannot show the
         // error. The claimed data now overlaps the header of part 3.
         Grow(b, built.central_header_offsets[document] + kCentralCompressedSize, 40);
         Grow(b, built.local_header_offsets[document] + kLocalCompressedSize, 40);
       },
       ""},
      {"compressed size runs past the end of the file",
       [&](std::string& b) {
         // The local header keeps the true size here, and the two headers disagree.
         test_support::PutLe32(b, built.central_header_offsets[document] + kCentralCompressedSize,
                               10000000);
       },
       ""},
      {"record points at another entry's header",
       [&](std::string& b) {
         // The document's record now leads to part 0, which leaves the document's own header
         // without a record. That is the one entry counted as recovered.
         test_support::PutLe32(b, built.central_header_offsets[document] + kCentralOffset,
                               static_cast<std::uint32_t>(built.local_header_offsets[0]));
       },
       "Error occurred when extracting file(s)\r\n" + recovered_note +
           "@; 1 entries recovered from their local headers\r\n"},
  };
  int n = 0;
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.what);
    // A folder for each lie keeps the parts extracted by one run from serving the next.
    const std::string folder = "lie" + std::to_string(n++);
    std::string bytes = built.bytes;
    lie.tell(bytes);
    Write(folder + "/report.docx", bytes);
    std::string messages = lie.messages;
    // Messages without an "@" are left as they are, the empty ones included.
    if (const std::size_t at = messages.find('@'); at != std::string::npos)
      messages.replace(at, 1, Work(folder + "/report.docx"));
    EXPECT_EQ(Docsalv({"-t", Work(folder + "/report.docx")}).out, messages + text);
  }
}

}  // namespace
}  // namespace e2e
