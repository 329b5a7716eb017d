// Shared strings from xl/sharedStrings.xml and sheet names from xl/workbook.xml.
#include "convert/workbook_tables.h"

#include <string_view>

#include "convert/convert_context.h"
#include "convert/shared_strings_halves.h"
#include "convert/worksheet_text.h"
#include "platform/path.h"
#include "platform/text.h"

namespace convert {
namespace {

// Checks the folder, gives TargetDir its trailing delimiter and returns the part's path; empty
// (after writing the message) when the folder or the part is missing.
std::string PartPath(ConvertContext& context, std::string_view entry) {
  if (!context.files.FolderExists(context.TargetDir)) {
    context.console.Write(
        "Err: Failing to extract data from xml file. Target directory not exist.\r\n");
    return {};
  }
  context.TargetDir = platform::IncludeTrailingDelimiter(context.TargetDir);
  std::string path = context.TargetDir + std::string(entry);
  if (!context.files.FileExists(path)) {
    context.console.Write("Err: Failing to extract data from xml file. File not found: " + path +
                          "\r\n");
    return {};
  }
  return path;
}

}  // namespace

void SharedStringReader::Take(const TXmlParser& scanner) {
  const std::string_view name = LocalName(scanner.CurName());
  // Lost bytes (in a part recovered past damage) may have held the ends of strings: the string
  // they fall in keeps its place, the later ones may not.
  const bool text =
      scanner.CurPartType() == XmlPart::kText || scanner.CurPartType() == XmlPart::kCData;
  if (scanner.CurTagLostBytes() ||
      (text && scanner.LostBytesMarked() &&
       scanner.CurContent().find(platform::kUnknownBytesMarker) != std::string_view::npos))
    table_.LosePlacesFrom((text && name == "t") || table_.HasOpenString() ? table_.size() + 1
                                                                          : table_.size());
  switch (scanner.CurPartType()) {
    case XmlPart::kText:
    case XmlPart::kCData:
      // The reading aid of a phonetic run is not part of the string.
      if (name == "t" && !phonetic_) table_.AppendPiece(scanner.CurContent());
      break;
    case XmlPart::kStartTag:
      if (name == "rPh") {
        phonetic_ = true;
      } else if (name == "sst" && table_.empty()) {
        // The count the table declares, and the part's size as a bound on the texts: room taken
        // once, filled in place.
        std::int64_t declared = 0;
        if (!platform::ParseBoundedWhole(scanner.AttrValue("uniqueCount"),
                                         SharedStringReader::kMaxReservedStrings, declared))
          declared = 0;
        table_.Reserve(static_cast<std::size_t>(declared), static_cast<std::size_t>(part_size_));
      }
      break;
    case XmlPart::kEndTag:
      if (name == "rPh") {
        phonetic_ = false;
      } else if (name == "si") {
        table_.EndString();
      }
      break;
    case XmlPart::kEmptyElementTag:
      // An empty shared string still takes its index.
      if (name == "si") table_.AppendEmpty();
      break;
    default:
      break;
  }
}

void ReadSharedStrings(TXmlParser& scanner, SharedStringTable& SharedStringTable,
                       std::uint64_t part_size) {
  SharedStringReader reader(SharedStringTable, part_size);
  while (scanner.Scan()) reader.Take(scanner);
  // Text of a string the part broke off in is not taken: only ended strings count.
}

void ReadSheetNames(TXmlParser& scanner, std::vector<std::string>& SheetNameList) {
  while (scanner.Scan()) {
    if (scanner.CurPartType() == XmlPart::kEmptyElementTag &&
        LocalName(scanner.CurName()) == "sheet")
      SheetNameList.emplace_back(scanner.AttrValue("name"));
  }
}

void LoadSharedStrings(ConvertContext& context, SharedStringTable& SharedStringTable) {
  SharedStringTable.clear();
  std::string path = PartPath(context, context.shared_strings_entry);
  if (path.empty()) return;
  TXmlParser& scanner = context.XmlScanner;
  scanner.LoadFromFile(path);
  scanner.StartScan();
  scanner.SetNormalize(false);
  ReadSharedStringsInHalves(scanner, path, SharedStringTable, context.split_scan_from);
}

void LoadSheetNames(ConvertContext& context, std::vector<std::string>& SheetNameList) {
  SheetNameList.clear();
  std::string path = PartPath(context, context.workbook_entry);
  if (path.empty()) return;
  TXmlParser& scanner = context.XmlScanner;
  scanner.LoadFromFile(path);
  scanner.StartScan();
  scanner.SetNormalize(false);
  ReadSheetNames(scanner, SheetNameList);
}

}  // namespace convert
