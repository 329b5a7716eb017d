// The bodies of the workbook fuzz targets, shared with the unit test that replays saved inputs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_row_stream.h"
#include "convert/csv_writer.h"
#include "convert/lost_bytes.h"
#include "convert/shared_strings_halves.h"
#include "convert/unplaced_values.h"
#include "convert/workbook_tables.h"
#include "convert/worksheet_dimension.h"
#include "convert/worksheet_scan.h"
#include "convert/worksheet_split_scan.h"
#include "convert/worksheet_stream.h"
#include "convert/xml_parser.h"
#include "fuzz/fuzz_check.h"
#include "platform/file_io.h"
#include "platform/pending_file.h"
#include "platform/temp_file.h"
#include "platform/text.h"

namespace workbook_fuzz {

// Shared strings from arbitrary bytes: the table and everything in it must stay sane.
inline void SharedStrings(const std::uint8_t* data, std::size_t size) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(std::string_view(reinterpret_cast<const char*>(data), size));
  scanner.StartScan();
  scanner.SetNormalize(false);
  convert::SharedStringTable table;
  convert::ReadSharedStrings(scanner, table, size);
  std::size_t total = 0;
  for (std::size_t k = 0; k < table.size(); ++k) total += table[k].size();
  FUZZ_REQUIRE(total <= size * 8 + 64);  // references can grow text, but never that much
  // Read in two halves from the file, the table must be that of one scan.
  const std::string folder = platform::SystemTempFolder() + "/";
  platform::PendingFile file;  // a temporary file, never given a name: removed at the end
  if (file.Create(folder, ".xml") && file.Write(data, size) && file.Close()) {
    const std::string path = file.Path();
    convert::TXmlParser one;
    convert::TXmlParser first;
    if (one.LoadFromFile(path) && first.LoadFromFile(path)) {
      one.StartScan();
      one.SetNormalize(false);
      convert::SharedStringTable whole;
      convert::ReadSharedStrings(one, whole, size);
      first.StartScan();
      first.SetNormalize(false);
      convert::SharedStringTable halves;
      convert::ReadSharedStringsInHalves(first, path, halves, 1);
      FUZZ_REQUIRE(halves.size() == whole.size());
      for (std::size_t k = 0; k < whole.size() && k < halves.size(); ++k)
        FUZZ_REQUIRE(halves[k] == whole[k]);
    }
  }
  scanner.StartScan();
  scanner.SetNormalize(false);
  std::vector<std::string> names;
  convert::ReadSheetNames(scanner, names);
}

// What one scan into CSV lines gives, with the part read `stretch` bytes at a time.
struct RowScan {
  bool written = false;
  std::string csv;
  std::int64_t last_row = 0;
  std::vector<std::int64_t> reported;
};

struct RecordedRows final : convert::IRowListener {
  std::vector<std::int64_t> rows;
  void RowReached(std::int64_t row_number) override { rows.push_back(row_number); }
};

inline RowScan ScanIntoRows(const std::string& path, const std::string& folder, int columns,
                            const convert::CsvFieldTable& fields, std::size_t stretch,
                            std::optional<convert::SplitPoint> split, bool lost_bytes_marked) {
  RowScan result;
  convert::SheetStream stream(stretch);
  stream.SetLostBytesMarked(lost_bytes_marked);
  if (stream.Open(path) != convert::SheetLoadResult::kLoaded) return result;
  convert::CsvRowStream rows(fields);
  if (!rows.Open(folder, columns)) return result;
  RecordedRows recorded;
  // Where the scan begins, as the whole scan finds it: the sheet data, or the part's first byte.
  std::size_t start = convert::FindSheetDataStart(stream);
  if (start == std::string_view::npos) {
    if (stream.Open(path) != convert::SheetLoadResult::kLoaded) return result;
    start = 0;
  }
  const convert::StreamScan scan =
      convert::ScanRowsInHalves(stream, start, rows, &recorded, 64, split);
  result.written = scan.complete && rows.Finish(scan.last_row);
  if (result.written) platform::ReadWholeFile(rows.Path(), result.csv);
  result.last_row = scan.last_row;
  result.reported = std::move(recorded.rows);
  rows.Abandon();
  return result;
}

// CSV lines written as the part is scanned must be the grid's bytes whenever they are written,
// and a scan in two halves, split at any row tag, must give what one scan gives.
inline void RowsAgainstGrid(std::string_view part, int columns, const std::string& grid_csv,
                            std::size_t seed, bool lost_bytes_marked) {
  if (columns <= 0) return;  // such sheets always go through the grid
  const std::string folder = platform::SystemTempFolder() + "/";
  platform::PendingFile out;  // a temporary file, never given a name: removed at the end
  if (out.Create(folder, ".xml") && out.Write(part) && out.Close()) {
    const std::string path = out.Path();
    static const convert::SharedStringTable kStrings({"", "a,b", "q\"", "\xC2\xA0,x", "l\r\nf"});
    const convert::CsvFieldTable fields(kStrings);
    const std::size_t stretch = 64 + seed % 300;
    const RowScan one =
        ScanIntoRows(path, folder, columns, fields, 1 << 16, std::nullopt, lost_bytes_marked);
    FUZZ_REQUIRE(!one.written || one.csv == grid_csv);
    // A row tag picked by the seed, given with its own row number and with another.
    std::size_t at = part.find("<row");
    for (std::size_t skip = seed % 5; skip > 0 && at != std::string_view::npos; --skip)
      at = part.find("<row", at + 1);
    if (at != std::string_view::npos) {
      std::optional<convert::SplitPoint> point = convert::FindSplitPoint(path, at);
      if (!point || point->offset != at) point = convert::SplitPoint{at, 1};
      if (seed % 3 == 0) ++point->row;
      const RowScan two =
          ScanIntoRows(path, folder, columns, fields, stretch, point, lost_bytes_marked);
      FUZZ_REQUIRE(
          !two.written || !one.written ||
          (two.csv == one.csv && two.last_row == one.last_row && two.reported == one.reported));
    }
  }
}

// The cell scan, the grid and the CSV from arbitrary bytes. The first line (up to LF) is taken as
// a dimension reference, the rest as the part.
inline void CellScan(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t newline = input.find('\n');
  std::string_view ref =
      newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
  std::string_view part = newline == std::string_view::npos ? input : input.substr(newline + 1);
  // A part behind a UTF-16 mark is read as UTF-8, and its text ends at its first zero byte, as the
  // loaders give it.
  std::string transcoded;
  if (platform::HasUtf16Mark(part)) {
    transcoded = platform::Utf16ToUtf8(part);
    part = transcoded;
  }
  part = part.substr(0, part.find('\0'));
  static const convert::SharedStringTable kShared({"", "a,b", "q\"", "\xC2\xA0,x", "l\r\nf"});
  convert::SheetDimension dimension = convert::ParseDimensionRef(ref);
  int columns = convert::DimensionColumns(dimension.column_letters);
  FUZZ_REQUIRE(columns >= 0 && columns <= convert::kMaxGridColumns);
  convert::DimensionRows(dimension.row_part);
  // As a sound part, and as one recovered past damage, where the marker of lost bytes counts.
  for (const bool marked : {false, true}) {
    convert::SheetGrid grid;
    std::int64_t last = convert::ScanSheetCells(part, convert::SheetDataStart(part), kShared, grid,
                                                nullptr, 0, marked);
    convert::FinishGrid(grid, last, columns);
    // Rows increase and stay within the count; cells increase and stay within the width.
    std::int64_t previous_row = 0;
    for (const convert::GridRow& row : grid.rows) {
      FUZZ_REQUIRE(row.number > previous_row && row.number <= grid.row_count);
      previous_row = row.number;
      int previous_column = 0;
      for (const convert::GridCell& cell : row.cells) {
        FUZZ_REQUIRE(cell.column > previous_column && cell.column <= grid.column_count);
        previous_column = cell.column;
      }
    }
    // Values no cell was found for: each the text of one, none holding lost bytes.
    if (marked) {
      std::size_t total = 0;
      for (const std::string& value : convert::UnplacedValuesOf(part, kShared)) {
        FUZZ_REQUIRE(!value.empty() && !convert::HoldsLostBytes(value));
        total += value.size();
      }
      FUZZ_REQUIRE(total <= part.size() * 8 + 64);  // references can grow text, never that much
    }
    // Keep the CSV small enough to build: its size is rows x width at least.
    if (grid.row_count * (grid.column_count + 2) < (1 << 24)) {
      std::string csv = convert::GridToCsv(grid);
      FUZZ_REQUIRE(csv.size() >= static_cast<std::size_t>(grid.row_count) * 2);
      RowsAgainstGrid(part, columns, csv, size, marked);
    }
  }
}

}  // namespace workbook_fuzz
