// ConvertWorksheetsToCsv: every worksheet part of an extracted workbook into a CSV file beside the
// document, with progress dots and one error report at the end.
#include "convert/worksheet_convert.h"

#include <algorithm>
#include <span>

#include "convert/convert_context.h"
#include "convert/csv_row_stream.h"
#include "convert/csv_writer.h"
#include "convert/part_order.h"
#include "convert/unplaced_strings.h"
#include "convert/unplaced_values.h"
#include "convert/worksheet_buffer.h"
#include "convert/worksheet_dimension.h"
#include "convert/worksheet_progress.h"
#include "convert/worksheet_scan.h"
#include "convert/worksheet_stream.h"
#include "platform/path.h"
#include "platform/text.h"

namespace convert {
namespace {

// The report line for a part that could not be loaded, up to its path; null when it was loaded.
const char* LoadFailureText(SheetLoadResult loaded) {
  switch (loaded) {
    case SheetLoadResult::kLoaded:
      return nullptr;
    case SheetLoadResult::kOpenFailed:
      return "Err: Failing to open file: ";
    case SheetLoadResult::kAllocationFailed:
      return "Err: Failing to allocate memory for file: ";
    case SheetLoadResult::kReadFailed:
      break;
  }
  return "Err: Failing to read file into memory: ";
}

}  // namespace

std::string SheetTitle(const std::vector<std::string>& SheetNameList, std::size_t position,
                       const std::string& entry_name) {
  if (position < SheetNameList.size()) return SheetNameList[position];
  std::string_view file = platform::ExtractFileName(entry_name);
  file.remove_suffix(platform::ExtractFileExt(file).size());
  return platform::LowerCase(file);
}

void ConvertWorksheetsToCsv(ConvertContext& context, WorkbookLists& lists) {
  if (!context.files.FolderExists(context.TargetDir)) {
    context.console.Write(
        "Err: Failing to extract data from xml file(s). Target directory not exist.\r\n");
    return;
  }
  context.TargetDir = platform::IncludeTrailingDelimiter(context.TargetDir);
  LoadSheetNames(context, lists.SheetNameList);
  LoadSharedStrings(context, lists.SharedStringTable);
  std::vector<std::string>& entries = lists.WorksheetEntryList;
  if (entries.empty()) {
    // Shared strings and no sheet at all: the sheets were lost, the texts typed in them were not.
    WriteUnplacedStrings(context, lists.SharedStringTable,
                         std::vector<bool>(lists.SharedStringTable.size(), false));
    return;
  }
  std::string error_report;
  // Whether a sheet was lost, cut or could not be read: the strings its cells held then go to
  // the file of unplaced strings.
  bool sheet_lost = context.parts_may_be_lost;
  std::vector<std::string> scanned_parts;
  std::vector<std::string> scanned_titles;

  OrderPartEntries(entries);

  // Dimension pass: the declared size of every sheet, and the rows of all for the dots.
  std::vector<SheetDimension> dimensions(entries.size());
  std::int64_t total_rows = 0;
  for (std::size_t s = 0; s < entries.size(); ++s) {
    std::string path = context.TargetDir + entries[s];
    if (context.files.FileExists(path) && PartMayHoldDimension(path)) {
      context.XmlScanner.LoadFromFile(path);
      context.XmlScanner.StartScan();
      context.XmlScanner.SetNormalize(false);
      dimensions[s] = ReadSheetDimension(context.XmlScanner);
    }
    total_rows = AddProgressRows(total_rows, DimensionRows(dimensions[s].row_part));
  }
  // The last sheet read for its dimension would otherwise stay in memory beside SheetBuffer.
  context.XmlScanner.Clear();

  ProgressDots progress(context.console, total_rows);
  SheetStream stream;
  // Parts of a damaged archive may have been recovered past damage, with markers of lost bytes.
  const bool lost_bytes_marked = context.XmlScanner.LostBytesMarked();
  stream.SetLostBytesMarked(lost_bytes_marked);
  SheetBuffer buffer;
  const CsvFieldTable shared_fields(lists.SharedStringTable);
  CsvRowStream rows(shared_fields);
  for (std::size_t s = 0; s < entries.size(); ++s) {
    std::string path = context.TargetDir + entries[s];
    // Part names come from the archive: shown with their control bytes escaped.
    const std::string shown = platform::ShownName(path);
    if (!context.files.FileExists(path)) {
      error_report += "Err: Failing to extract text. File not found. filename: " + shown + "\r\n";
      sheet_lost = true;
      continue;
    }
    SheetGrid grid;
    grid.title = SheetTitle(lists.SheetNameList, s, entries[s]);
    grid.name = "VTree" + std::to_string(s + 1);
    int dimension_columns = DimensionColumns(dimensions[s].column_letters);
    progress.StartSheet();

    // The part is read as the scan goes; only a part the stream cannot take is held whole.
    // A part that cannot be read, or is no XML, is reported; the next sheets are still
    // converted, as they hold their own data.
    SheetLoadResult loaded = stream.Open(path);
    if (const char* failure = LoadFailureText(loaded)) {
      error_report += std::string(failure) + shown + "\r\n";
      sheet_lost = true;
      continue;
    }
    if (!LooksLikeXmlPart(stream.Held(), lost_bytes_marked)) {
      stream.Close();
      error_report += "Err: Not xml file found: " + shown + "\r\n";
      sheet_lost = true;
      continue;
    }
    scanned_parts.push_back(path);
    scanned_titles.push_back(grid.title);
    if (!sheet_lost && !PartEndsWhole(path)) sheet_lost = true;
    // A sheet with a declared width is written line by line as it is scanned, into a file that
    // takes its name only when complete; one the lines cannot take is read again into a grid.
    // A sheet without a declared width takes the width of the rows its first stretch holds: a
    // later value beyond it sends the sheet to the grid, whose width is that of all its values,
    // so the lines are the grid's whenever they are written.
    const int line_width =
        dimension_columns > 0 ? dimension_columns : WidestHeldColumn(stream.Held());
    const bool by_rows =
        line_width > 0 && rows.Open(context.TargetDir, line_width, context.csv_output_limit);
    // A grid has room for the declared rows at once: address space only, until rows fill it.
    const std::int64_t declared_rows = DimensionRows(dimensions[s].row_part);
    if (!by_rows && declared_rows > 0)
      grid.rows.reserve(static_cast<std::size_t>(std::min(declared_rows, kMaxGridRows)));
    StreamScan streamed =
        by_rows
            ? ScanSheetStream(stream, rows, &progress, kDefaultUnitRoom, context.split_scan_from)
            : ScanSheetStream(stream, lists.SharedStringTable, grid, &progress);
    const bool read_failed = stream.ReadFailed();
    stream.Close();
    if (read_failed) {
      rows.Abandon();
      error_report += std::string(LoadFailureText(SheetLoadResult::kReadFailed)) + shown + "\r\n";
      sheet_lost = true;
      continue;
    }
    std::int64_t last_row = streamed.last_row;
    if (by_rows && streamed.complete) rows.Finish(last_row);
    const CsvRowStream::Refusal refusal =
        by_rows ? rows.refusal() : CsvRowStream::Refusal::kNeedsGrid;
    if (by_rows && streamed.complete && refusal == CsvRowStream::Refusal::kNone) {
      CommitCsvRows(context, grid.title, rows);
      progress.FinishSheet(last_row);
      continue;
    }
    rows.Abandon();
    // A file that could not be written, or would pass the limit, is not tried again as a grid:
    // the grid would meet the same end.
    if (refusal == CsvRowStream::Refusal::kWriteFailed ||
        refusal == CsvRowStream::Refusal::kTooLarge) {
      const std::string csv_path = context.TargetDir + grid.title + ".csv";
      if (refusal == CsvRowStream::Refusal::kWriteFailed)
        ReportCsvWriteFailure(context, csv_path, rows.WriteError());
      else
        ReportCsvTooLarge(context, grid.title, csv_path, std::nullopt);
      progress.FinishSheet(last_row);
      continue;
    }
    if (by_rows || !streamed.complete) {
      grid.rows.clear();
      grid.texts = TextStore();
      loaded = buffer.Load(path);
      if (const char* failure = LoadFailureText(loaded)) {
        error_report += std::string(failure) + shown + "\r\n";
        sheet_lost = true;
        continue;
      }
      std::string_view text = buffer.Text();
      last_row = ScanSheetCells(text, SheetDataStart(text), lists.SharedStringTable, grid,
                                &progress, streamed.rows_reported, lost_bytes_marked);
    }
    buffer.Free();
    FinishGrid(grid, last_row, dimension_columns);
    WriteGridsToCsv(context, std::span<const SheetGrid>(&grid, 1));
    progress.FinishSheet(last_row);
  }

  // Values of parts recovered past damage whose cells were lost with the bytes around them.
  if (lost_bytes_marked) {
    for (std::size_t k = 0; k < scanned_parts.size(); ++k)
      WriteUnplacedValues(context, scanned_titles[k], scanned_parts[k], lists.SharedStringTable);
  }
  if (sheet_lost) {
    std::vector<bool> used(lists.SharedStringTable.size(), false);
    for (const std::string& path : scanned_parts) MarkSharedStringsUsed(path, used);
    WriteUnplacedStrings(context, lists.SharedStringTable, used);
  }
  if (!error_report.empty()) {
    context.console.Write(error_report);
    context.console.Flush();
  }
}

}  // namespace convert
