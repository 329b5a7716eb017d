#include "convert/unplaced_values.h"

#include <vector>

#include "convert/cell_scanner.h"
#include "convert/csv_writer.h"
#include "convert/lost_bytes.h"
#include "convert/worksheet_buffer.h"
#include "convert/worksheet_scan.h"

namespace convert {
namespace {

// Takes the values no cell could be found for, and nothing else.
class UnplacedValuesSink {
 public:
  UnplacedValuesSink(std::vector<std::string>& values, const SharedStringTable& shared)
      : values_(values), shared_(shared) {}
  std::size_t SharedCount() const { return shared_.size(); }
  bool PutShared(std::int64_t, int, std::int64_t) { return true; }
  bool Put(std::int64_t, int, std::string_view, bool) { return true; }
  void Unplaced(std::string_view value) { values_.emplace_back(value); }

 private:
  std::vector<std::string>& values_;
  const SharedStringTable& shared_;
};

}  // namespace

std::vector<std::string> UnplacedValuesOf(std::string_view text, const SharedStringTable& shared) {
  std::vector<std::string> values;
  if (!HoldsLostBytes(text)) return values;
  UnplacedValuesSink sink(values, shared);
  cell_scan::CellScanner scan(text, nullptr, 0, sink, nullptr, 0);
  scan.MarkLostBytes(true);
  scan.Run(SheetDataStart(text));
  return values;
}

void WriteUnplacedValues(ConvertContext& context, const std::string& title, const std::string& path,
                         const SharedStringTable& shared) {
  SheetBuffer buffer;
  if (buffer.Load(path) != SheetLoadResult::kLoaded) return;
  const std::vector<std::string> values = UnplacedValuesOf(buffer.Text(), shared);
  const std::vector<std::string_view> texts(values.begin(), values.end());
  WriteColumnToCsv(context, title + std::string(kUnplacedValuesTitle), texts);
}

}  // namespace convert
