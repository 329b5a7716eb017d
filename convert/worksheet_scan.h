// The ways a worksheet part is scanned: held whole or read as it goes, into a grid or into CSV
// lines, and the finishing of a scanned grid. The byte scanner they share is cell_scanner.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_context.h"
#include "convert/shared_string_table.h"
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
// values into `grid`, which must be empty. Returns the last row number read (0 when none). The
// first `quiet_rows` row reports are not passed on: an earlier scan of the part gave them. With
// `lost_bytes_marked`, the part may have been recovered past damage (cell_scanner.h); stream
// scans take that from their SheetStream.
std::int64_t ScanSheetCells(std::string_view text, std::size_t start,
                            const SharedStringTable& shared_strings, SheetGrid& grid,
                            IRowListener* listener, std::size_t quiet_rows = 0,
                            bool lost_bytes_marked = false);

class SheetStream;
class CsvRowStream;

// SheetDataStart over a part read as it goes: reads on until the tag is found; npos when the part
// has none. The position is one in what the stream holds.
std::size_t FindSheetDataStart(SheetStream& stream);

struct StreamScan {
  bool complete = false;  // false: scan the part whole, into an empty grid
  std::int64_t last_row = 0;
  std::size_t rows_reported = 0;  // row reports passed on, for the whole scan to stay quiet about
  bool halves_joined = false;     // the part was scanned in two halves whose lines were joined
};

// The same scan over a part read as it goes, so the part is never held whole. Before each tag it
// reads on when less than `unit_room` bytes are held; a tag whose text runs to the end of what
// is held may have been cut, and the scan gives up (and says so), as it does for a part without
// a sheetData tag. The row reports it passed on are counted.
inline constexpr std::size_t kDefaultUnitRoom = 128 * 1024;
StreamScan ScanSheetStream(SheetStream& stream, const SharedStringTable& shared_strings,
                           SheetGrid& grid, IRowListener* listener,
                           std::size_t unit_room = kDefaultUnitRoom);
// The same scan writing CSV lines as it goes, with the shared strings `rows` was given;
// incomplete also when the lines refused a value (the sheet then needs the grid). A part of
// `split_from` bytes or more is scanned in two halves at once.
StreamScan ScanSheetStream(SheetStream& stream, CsvRowStream& rows, IRowListener* listener,
                           std::size_t unit_room = kDefaultUnitRoom,
                           std::uint64_t split_from = kSplitScanFrom);

// The widest column a value is placed in by a scan of `text` alone (the first stretch of a part);
// 0 when none is.
int WidestHeldColumn(std::string_view text);

// Ends a scanned grid: it keeps `last_row` rows, and its width is the wider of the dimension's
// `dimension_columns` and the columns that received values.
void FinishGrid(SheetGrid& grid, std::int64_t last_row, int dimension_columns);

// A grid of a vast extent (IsVastExtent) drops the empty rows and columns after its last value.
void TrimVastEmptyExtent(SheetGrid& grid);

}  // namespace convert
