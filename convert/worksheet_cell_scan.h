// The cell scan: a forward byte scan over a worksheet part held whole in memory, which finds rows,
// cells and values by their byte patterns and places the values into a SheetGrid.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/worksheet_grid.h"

namespace convert {

// Told of every row number the scan takes, for the progress dots.
class IRowListener {
 public:
  virtual ~IRowListener() = default;
  virtual void RowReached(std::int64_t row_number) = 0;
};

// Where the scan starts: the byte after the "<" of the first sheetData start tag (prefix
// allowed, no attributes), or 0 when the part has none.
std::size_t SheetDataStart(std::string_view text);

// Scans `text` (the part's bytes up to its first zero byte) from `start` to its end and places the
// values into `grid`, which must be empty. Returns the last row number read (0 when none).
std::int64_t ScanSheetCells(std::string_view text, std::size_t start,
                            const std::vector<std::string>& shared_strings, SheetGrid& grid,
                            IRowListener* listener);

// Ends a scanned grid: it keeps `last_row` rows, and its width is the wider of the dimension's
// `dimension_columns` and the columns that received values.
void FinishGrid(SheetGrid& grid, std::int64_t last_row, int dimension_columns);

// Above this many cells (rows x columns) a grid drops the empty rows and columns after its last
// value: an extent of a million formatted rows would otherwise become gigabytes of commas.
inline constexpr std::uint64_t kMaxPaddedCells = std::uint64_t{1} << 25;
void TrimVastEmptyExtent(SheetGrid& grid);

}  // namespace convert
