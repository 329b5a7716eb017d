// A long worksheet part scanned in two halves at once: the later half on a second thread, from a
// row tag near the middle, into lines of its own. The earlier half's scan stops at that tag; the
// later half's lines are taken over only when its scan is seen to have taken nothing from the
// state before it, so the result is byte for byte that of one scan. Otherwise the first scan
// simply goes on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "convert/worksheet_scan.h"

namespace convert {

class CsvRowStream;
class SheetStream;

// Where the later half begins: the "<" of a row tag with a plain row number.
struct SplitPoint {
  std::uint64_t offset = 0;
  std::int64_t row = 0;
};

// The first row tag written as `<row r="digits"` at or after `from` in the part at `path`, looked
// for within a short stretch; empty when there is none.
std::optional<SplitPoint> FindSplitPoint(const std::string& path, std::uint64_t from);

// Scans the part behind `stream` from `start` (a position in what it holds) into `rows`, in two
// halves when `split` is given, reporting rows to `listener` in the order one scan would.
StreamScan ScanRowsInHalves(SheetStream& stream, std::size_t start, CsvRowStream& rows,
                            IRowListener* listener, std::size_t unit_room,
                            std::optional<SplitPoint> split);

// Whether a part of `size` bytes is worth splitting on this machine: from `from` bytes on, where
// there is a second core.
bool WorthSplitting(std::uint64_t size, std::uint64_t from);

}  // namespace convert
