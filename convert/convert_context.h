// What the converters share with the controller: the target folder, the error log, the scanner,
// the console and the file-system service. The program block builds it from the controller's state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/shared_string_table.h"
#include "convert/xml_parser.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace convert {

// The least limit on one sheet's CSV output; a document of more than a megabyte raises it to
// 1000 times its own size.
inline constexpr std::uint64_t kMinCsvOutputLimit = std::uint64_t{1} << 30;
std::uint64_t CsvOutputLimitFor(std::uint64_t document_size);

// Sheet parts of this many bytes or more are scanned in two halves at once, where the machine has
// a second core; shorter ones in one go: a second thread would not pay for itself.
inline constexpr std::uint64_t kSplitScanFrom = std::uint64_t{4} << 20;

struct ConvertContext {
  std::string& TargetDir;
  std::string& ExtractErrorLog;
  TXmlParser& XmlScanner;
  platform::IConsole& console;
  platform::IFileSystem& files;
  // A sheet whose CSV file would pass this many bytes is not written: so small an input can
  // otherwise ask for gigabytes of commas, or one long text repeated in every cell.
  std::uint64_t csv_output_limit = kMinCsvOutputLimit;
  // Tests lower it to take the two-halves scan on small parts.
  std::uint64_t split_scan_from = kSplitScanFrom;
  // The archive was damaged (its extraction or listing reported faults): parts may be lost that
  // nothing else tells of.
  bool parts_may_be_lost = false;
  // The fixed parts below TargetDir, by the names they were extracted under (part names are
  // case-insensitive in the package format, so an archive may spell them in another case).
  std::string word_document_entry = platform::JoinPath({"word", "document.xml"});
  std::string shared_strings_entry = platform::JoinPath({"xl", "sharedStrings.xml"});
  std::string workbook_entry = platform::JoinPath({"xl", "workbook.xml"});
};

// Word document text between the marker lines.
void OutputWordText(ConvertContext& context);
// Slide text in slide order; reorders `SlideEntryList` in place.
void OutputSlideText(ConvertContext& context, std::vector<std::string>& SlideEntryList);

struct WorkbookLists {
  std::vector<std::string>& WorksheetEntryList;
  std::vector<std::string>& SheetNameList;
  convert::SharedStringTable& SharedStringTable;
};

void LoadSheetNames(ConvertContext& context, std::vector<std::string>& SheetNameList);
void LoadSharedStrings(ConvertContext& context, SharedStringTable& SharedStringTable);
// Every worksheet as a CSV file beside the document, with progress dots and the error report.
void ConvertWorksheetsToCsv(ConvertContext& context, WorkbookLists& lists);

}  // namespace convert
