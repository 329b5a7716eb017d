// The cell scan over a part held whole or read as it goes, into a grid or CSV lines, and the
// finishing of a scanned grid.
#include "convert/worksheet_scan.h"

#include <algorithm>
#include <cstring>

#include "convert/cell_scanner.h"
#include "convert/csv_row_stream.h"
#include "convert/worksheet_split_scan.h"
#include "convert/worksheet_stream.h"
#include "convert/worksheet_text.h"

namespace convert {

using cell_scan::CellScanner;
using cell_scan::EndsName;
using cell_scan::GridSink;

std::size_t SheetDataStart(std::string_view text) {
  constexpr std::string_view kName = "sheetData";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* lt = std::memchr(text.data() + pos, '<', text.size() - pos);
    if (lt == nullptr) break;
    std::size_t begin = static_cast<std::size_t>(static_cast<const char*>(lt) - text.data()) + 1;
    std::size_t p = begin;
    while (p < text.size() && !EndsName(text[p]) && text[p] != '<') ++p;
    if (p < text.size() && text[p] == '>' && LocalName(text.substr(begin, p - begin)) == kName)
      return begin;
    pos = begin;
  }
  return 0;
}

std::int64_t ScanSheetCells(std::string_view text, std::size_t start,
                            const SharedStringTable& shared_strings, SheetGrid& grid,
                            IRowListener* listener, std::size_t quiet_rows,
                            bool lost_bytes_marked) {
  GridSink sink(grid, shared_strings);
  CellScanner scan(text, nullptr, 0, sink, listener, quiet_rows);
  scan.MarkLostBytes(lost_bytes_marked);
  scan.Run(start);
  return scan.LastRow();
}

namespace {

// Takes nothing but the widest column placed; every shared index counts, as the grid places an
// index outside the table as an empty value.
class WidestColumnSink {
 public:
  std::size_t SharedCount() const { return 0; }
  bool PutShared(std::int64_t, int column, std::int64_t) { return Put(0, column, {}, true); }
  bool Put(std::int64_t, int column, std::string_view, bool) {
    widest = std::max(widest, column);
    return true;
  }
  int widest = 0;
};

}  // namespace

int WidestHeldColumn(std::string_view text) {
  WidestColumnSink sink;
  CellScanner scan(text, nullptr, 0, sink, nullptr, 0);
  scan.Run(SheetDataStart(text));
  return sink.widest;
}

std::size_t FindSheetDataStart(SheetStream& stream) {
  constexpr std::string_view kName = "sheetData";
  std::size_t pos = 0;
  for (;;) {
    const std::string_view text = stream.Held();
    const void* lt =
        pos < text.size() ? std::memchr(text.data() + pos, '<', text.size() - pos) : nullptr;
    if (lt == nullptr) {
      if (stream.AtEnd()) return std::string_view::npos;
      pos = text.size() - stream.ReadOn(text.size());
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lt) - text.data());
    std::size_t p = at + 1;
    while (p < text.size() && !EndsName(text[p]) && text[p] != '<') ++p;
    if (p >= text.size() && !stream.AtEnd()) {
      pos = at - stream.ReadOn(at);  // the name runs past what is held
      continue;
    }
    if (p < text.size() && text[p] == '>' && LocalName(text.substr(at + 1, p - at - 1)) == kName)
      return at + 1;
    pos = at + 1;
  }
}

StreamScan ScanSheetStream(SheetStream& stream, const SharedStringTable& shared_strings,
                           SheetGrid& grid, IRowListener* listener, std::size_t unit_room) {
  StreamScan outcome;
  const std::size_t start = FindSheetDataStart(stream);
  if (start == std::string_view::npos) return outcome;  // scanned from its first byte, whole
  GridSink sink(grid, shared_strings);
  CellScanner scan(stream.Held(), &stream, unit_room, sink, listener, 0);
  outcome.complete = scan.Run(start);
  outcome.last_row = scan.LastRow();
  outcome.rows_reported = scan.RowsReported();
  return outcome;
}

StreamScan ScanSheetStream(SheetStream& stream, CsvRowStream& rows, IRowListener* listener,
                           std::size_t unit_room, std::uint64_t split_from) {
  const std::size_t start = FindSheetDataStart(stream);
  if (start == std::string_view::npos) return {};  // scanned from its first byte, whole
  std::optional<SplitPoint> split;
  if (WorthSplitting(stream.FileSize(), split_from))
    split = FindSplitPoint(stream.Path(), stream.FileSize() / 2);
  return ScanRowsInHalves(stream, start, rows, listener, unit_room, split);
}

namespace {

// Rows come in increasing numbers in nearly every part. Others are put in order, a row met again
// joining its earlier cells after them, so that the later value of a cell still wins.
void OrderRows(std::vector<GridRow>& rows) {
  auto before = [](const GridRow& a, const GridRow& b) { return a.number < b.number; };
  if (std::adjacent_find(rows.begin(), rows.end(), [](const GridRow& a, const GridRow& b) {
        return a.number >= b.number;
      }) == rows.end())
    return;
  std::stable_sort(rows.begin(), rows.end(), before);
  std::vector<GridRow> joined;
  joined.reserve(rows.size());
  for (GridRow& row : rows) {
    if (!joined.empty() && joined.back().number == row.number) {
      std::vector<GridCell>& cells = joined.back().cells;
      cells.insert(cells.end(), row.cells.begin(), row.cells.end());
    } else {
      joined.push_back(std::move(row));
    }
  }
  rows = std::move(joined);
}

}  // namespace

void FinishGrid(SheetGrid& grid, std::int64_t last_row, int dimension_columns) {
  OrderRows(grid.rows);
  for (GridRow& row : grid.rows) {
    auto by_column = [](const GridCell& a, const GridCell& b) { return a.column < b.column; };
    if (std::adjacent_find(row.cells.begin(), row.cells.end(),
                           [](const GridCell& a, const GridCell& b) {
                             return a.column >= b.column;
                           }) == row.cells.end())
      continue;  // strictly increasing already, as nearly every row is
    std::stable_sort(row.cells.begin(), row.cells.end(), by_column);
    // Of cells in the same column the last one placed stays.
    std::vector<GridCell> kept;
    for (GridCell& cell : row.cells) {
      if (!kept.empty() && kept.back().column == cell.column) {
        kept.back() = std::move(cell);
      } else {
        kept.push_back(std::move(cell));
      }
    }
    row.cells = std::move(kept);
  }
  // Rule: the grid ends at the last row read, but never before a row that holds a value, so
  // a stray row number (from damage) cannot throw away rows already placed.
  std::int64_t last_value_row = 0;
  for (const GridRow& row : grid.rows)
    if (!row.cells.empty()) last_value_row = std::max(last_value_row, row.number);
  grid.row_count = std::max<std::int64_t>({last_row, last_value_row, 0});
  while (!grid.rows.empty() && grid.rows.back().number > grid.row_count) grid.rows.pop_back();
  int width = std::clamp(dimension_columns, 0, kMaxGridColumns);
  for (const GridRow& row : grid.rows)
    if (!row.cells.empty()) width = std::max(width, row.cells.back().column);
  grid.column_count = width;
  TrimVastEmptyExtent(grid);
}

void TrimVastEmptyExtent(SheetGrid& grid) {
  if (!IsVastExtent(grid.row_count, grid.column_count)) return;
  // Rule: a sheet whose declared or formatted extent is vast keeps every value, not the padding:
  // its rows end at the last row holding a value and its columns at the last such column.
  std::int64_t last_row = 0;
  int last_column = 0;
  for (const GridRow& row : grid.rows) {
    if (row.cells.empty()) continue;
    last_row = std::max(last_row, row.number);
    last_column = std::max(last_column, row.cells.back().column);
  }
  grid.row_count = last_row;
  grid.column_count = last_column;
  while (!grid.rows.empty() && grid.rows.back().number > grid.row_count) grid.rows.pop_back();
}

}  // namespace convert
