// The two tables of a workbook read before its sheets: shared strings and sheet names. The Read
// functions work on a scanner already loaded, so tests and fuzzing can hand them a buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/shared_string_table.h"
#include "convert/xml_parser.h"

namespace convert {

// How the parts of a shared-string part make strings, one part at a time.
class SharedStringReader {
 public:
  // A declared count above this is not believed enough to reserve for.
  static constexpr std::int64_t kMaxReservedStrings = 1 << 22;

  // `part_size` bounds the texts' bytes.
  SharedStringReader(SharedStringTable& table, std::uint64_t part_size)
      : table_(table), part_size_(part_size) {}
  // Takes the scanner's current part.
  void Take(const TXmlParser& scanner);
  // Neither inside a phonetic run nor inside a string being built: where a read that starts
  // afresh is in the same state.
  bool BetweenStrings() const { return !phonetic_ && !table_.HasOpenString(); }

 private:
  SharedStringTable& table_;
  std::uint64_t part_size_;
  bool phonetic_ = false;
};

// Appends one entry per shared string of the loaded part; `part_size` bounds the texts' bytes.
void ReadSharedStrings(TXmlParser& scanner, SharedStringTable& SharedStringTable,
                       std::uint64_t part_size = 0);
// Appends the name of every empty-element sheet tag of the loaded part.
void ReadSheetNames(TXmlParser& scanner, std::vector<std::string>& SheetNameList);

}  // namespace convert
