// The bodies of the workbook fuzz targets, shared with the unit test that replays saved inputs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_writer.h"
#include "convert/workbook_tables.h"
#include "convert/worksheet_cell_scan.h"
#include "convert/worksheet_dimension.h"
#include "convert/xml_parser.h"

namespace workbook_fuzz {

// Shared strings from arbitrary bytes: the table and everything in it must stay sane.
inline void SharedStrings(const std::uint8_t* data, std::size_t size) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(std::string_view(reinterpret_cast<const char*>(data), size));
  scanner.StartScan();
  scanner.SetNormalize(false);
  std::vector<std::string> table;
  convert::ReadSharedStrings(scanner, table);
  std::size_t total = 0;
  for (const std::string& entry : table) total += entry.size();
  if (total > size * 8 + 64) __builtin_trap();  // references can grow text, but never that much
  scanner.StartScan();
  scanner.SetNormalize(false);
  std::vector<std::string> names;
  convert::ReadSheetNames(scanner, names);
}

// The cell scan, the grid and the CSV from arbitrary bytes. The first line (up to LF) is taken as
// a dimension reference, the rest as the part.
inline void CellScan(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t newline = input.find('\n');
  std::string_view ref =
      newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  std::string_view part = newline == std::string_view::npos ? input : input.substr(newline + 1);
  // The part's text ends at its first zero byte, as the loader gives it.
  part = part.substr(0, part.find('\0'));
  static const std::vector<std::string> kShared = {"", "a,b", "q\"", "\xC2\xA0,x", "l\r\nf"};
  convert::SheetDimension dimension = convert::ParseDimensionRef(ref);
  int columns = convert::DimensionColumns(dimension.column_letters);
  if (columns < 0 || columns > convert::kMaxGridColumns) __builtin_trap();
  convert::DimensionRows(dimension.row_part);
  convert::SheetGrid grid;
  std::int64_t last =
      convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, grid, nullptr);
  convert::FinishGrid(grid, last, columns);
  // Rows increase and stay within the count; cells increase and stay within the width.
  std::int64_t previous_row = 0;
  for (const convert::GridRow& row : grid.rows) {
    if (row.number <= previous_row || row.number > grid.row_count) __builtin_trap();
    previous_row = row.number;
    int previous_column = 0;
    for (const convert::GridCell& cell : row.cells) {
      if (cell.column <= previous_column || cell.column > grid.column_count) __builtin_trap();
      previous_column = cell.column;
    }
  }
  // Keep the CSV small enough to build: its size is rows x width at least.
  if (grid.row_count * (grid.column_count + 2) < (1 << 24)) {
    std::string csv = convert::GridToCsv(grid);
    if (csv.size() < static_cast<std::size_t>(grid.row_count) * 2) __builtin_trap();
  }
}

}  // namespace workbook_fuzz
