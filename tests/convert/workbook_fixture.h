// A workbook's extracted parts in a temporary folder, and the context to convert them with.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_context.h"
#include "platform/file_system.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

namespace workbook_test {

// Builds the XML parts of a small workbook and keeps, in one object, all that a conversion of them
// needs. A test puts parts into the temporary folder with Write or AddSheet, calls Convert, and
// then reads the CSV files and the captured console text. The context and the lists are tied to
// the object's other members, so what a test changes in those before converting takes effect.
inline const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A worksheet part: optional dimension tag, then the sheet data.
inline std::string SheetPart(std::string_view dimension_ref, std::string_view rows) {
  std::string part = kDeclaration +
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\">";
  // An empty reference leaves the tag out altogether, so the sheet declares no width.
  if (!dimension_ref.empty()) part += "<dimension ref=\"" + std::string(dimension_ref) + "\"/>";
  part += "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetData>";
  part += rows;
  part += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\"/></worksheet>";
  return part;
}

inline std::string WorkbookPart(const std::vector<std::string>& names) {
  std::string part = kDeclaration + "<workbook><sheets>";
  // Sheet ids and relationship ids count from 1 in the order of the names. Names go in as they
  // are, so markup characters must already be escaped.
  for (std::size_t i = 0; i < names.size(); ++i)
    part += "<sheet name=\"" + names[i] + "\" sheetId=\"" + std::to_string(i + 1) +
            "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  return part + "</sheets></workbook>";
}

// The strings of a table, in order.
inline std::vector<std::string> TextsOf(const convert::SharedStringTable& table) {
  std::vector<std::string> texts;
  // Each text is copied into a string of its own, so the result stays valid without the table.
  for (std::size_t k = 0; k < table.size(); ++k) texts.emplace_back(table[k]);
  return texts;
}

inline std::string SharedStringsPart(const std::vector<std::string>& strings) {
  std::string part = kDeclaration + "<sst count=\"" + std::to_string(strings.size()) + "\">";
  // A string's place in the vector, counted from 0, is the index that cells of type s refer to.
  // The text isn't escaped here.
  for (const std::string& s : strings) part += "<si><t>" + s + "</t></si>";
  return part + "</sst>";
}

// Members are constructed in the order they are declared: the folder must come before target_dir,
// which takes its path, and context and lists must come after the members they are built from.
class Workbook {
 public:
  Workbook() : target_dir(folder.str()) {}

  void Write(const std::string& relative, std::string_view bytes) {
    std::filesystem::path path = folder.path() / relative;
    // A part's parent folders are made on demand, so parts can be written in any order.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Writes xl/worksheets/sheetN.xml and lists it as extracted.
  void AddSheet(int number, std::string_view bytes) {
    std::string entry = "xl/worksheets/sheet" + std::to_string(number) + ".xml";
    Write(entry, bytes);
    // The converter is told of sheets through this list; a sheet written with Write alone isn't
    // listed.
    entries.push_back(entry);
  }
  std::string Read(const std::string& relative) const {
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::ifstream in(folder.path() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(folder.path() / relative);
  }
  std::string Path(const std::string& relative) const { return folder.Sub(relative); }
  void Convert() { convert::ConvertWorksheetsToCsv(context, lists); }

  test_support::TempFolder folder;
  test_support::CapturingConsole console;
  platform::NativeFileSystem files;
  convert::TXmlParser scanner;
  std::string target_dir;
  std::string error_log;
  convert::ConvertContext context{target_dir, error_log, scanner, console, files};
  std::vector<std::string> entries;
  std::vector<std::string> names;
  convert::SharedStringTable shared;
  convert::WorkbookLists lists{entries, names, shared};
};

}  // namespace workbook_test
