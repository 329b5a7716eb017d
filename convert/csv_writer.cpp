// Writes worksheet grids as CSV files beside the document through the row stream, the one writer
// of CSV lines, and gives finished lines their names.
#include "convert/csv_writer.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/file_io.h"
#include "platform/path.h"
#include "platform/pending_file.h"
#include "platform/text.h"

namespace convert {
namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// Titles that would name a file outside TargetDir, or no file at all.
bool IsUnsafeTitle(std::string_view title) {
  for (char c : title)
    if (c == '\0' || platform::IsPathDelimiter(c)) return true;
  return false;
}

// Puts a finished grid's values into `rows`, opened at the grid's width; false when the lines
// took no more (a write failed, or the limit was reached).
bool PutGrid(const SheetGrid& grid, CsvRowStream& rows) {
  rows.TakeExtentAsFinal();
  for (const GridRow& row : grid.rows) {
    if (row.number < 1 || row.number > grid.row_count) continue;
    int next = 1;
    for (const GridCell& cell : row.cells) {
      if (cell.column > grid.column_count) break;
      if (cell.column < next) continue;  // cells come in increasing columns; never step back
      if (!rows.Put(row.number, cell.column, cell.text())) return false;
      next = cell.column + 1;
    }
  }
  return rows.Finish(grid.row_count);
}

// No shared strings: a grid holds its values' texts.
const CsvFieldTable& NoSharedFields() {
  static const SharedStringTable no_strings;
  static const CsvFieldTable fields(no_strings);
  return fields;
}

}  // namespace

void AppendCsvField(std::string_view field, std::string& line) {
  // Nearly every field holds none of the four bytes that matter: one pass tells.
  if (IsPlainCsvField(field)) {
    line.append(field);
    return;
  }
  bool has_quote = field.find('"') != std::string_view::npos;
  bool has_comma = field.find(',') != std::string_view::npos;
  bool has_crlf = field.find("\r\n") != std::string_view::npos;
  // A lone CR or LF, or a quote, would break the record for a reader unless enclosed.
  bool enclose = has_quote || has_comma || field.find_first_of("\r\n") != std::string_view::npos;
  bool drop_no_break = has_comma || has_crlf;
  if (!enclose) {
    line.append(field);
    return;
  }
  line.push_back('"');
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (drop_no_break && field.substr(i, 2) == kNoBreakSpace) {
      ++i;
      continue;
    }
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

std::string GridToCsv(const SheetGrid& grid) {
  std::string csv;
  CsvRowStream rows(NoSharedFields());
  rows.OpenInMemory(csv, grid.column_count);
  PutGrid(grid, rows);
  return csv;
}

std::string CsvCreateErrorDescription(int error) {
  auto is = [error](std::errc code) { return error == static_cast<int>(code); };
  if (platform::IsNotFoundError(error)) return "File not found";
  if (is(std::errc::filename_too_long) || is(std::errc::invalid_argument) ||
      is(std::errc::illegal_byte_sequence))
    return "Invalid filename";
  if (platform::IsTooManyFilesError(error)) return "Too many open files";
  if (platform::IsAccessDeniedError(error) || is(std::errc::read_only_file_system) ||
      is(std::errc::is_a_directory))
    return "File access denied";
  return "I/O error " + std::to_string(error);
}

namespace {

void ReportToLog(ConvertContext& context, std::string text) {
  context.ExtractErrorLog = std::move(text);
  context.console.Write(context.ExtractErrorLog);
}

void ReportCreateFailure(ConvertContext& context, const std::string& path,
                         const std::string& description) {
  ReportToLog(context, "Error occurred when trying to open " + platform::ShownName(path) + "\r" +
                           "\n" + "Error # " + description + "\r\n");
}

// The fewest bytes a grid's CSV takes: every line's commas and line end, and every cell's text.
std::uint64_t LeastCsvSize(const SheetGrid& grid) {
  std::uint64_t size = static_cast<std::uint64_t>(grid.row_count) *
                       (static_cast<std::uint64_t>(grid.column_count) + 2);
  for (const GridRow& row : grid.rows)
    for (const GridCell& cell : row.cells)
      if (cell.column <= grid.column_count) size += cell.text().size();
  return size;
}

// A FIFO, device or socket standing at a CSV file's name is never opened nor replaced: reported
// as a name the file cannot take.
bool ReportedForeignObject(ConvertContext& context, const std::string& path,
                           platform::ChildKind standing) {
  if (standing != platform::ChildKind::kOther) return false;
  ReportCreateFailure(context, path, "File access denied");
  return true;
}

}  // namespace

std::uint64_t CsvOutputLimitFor(std::uint64_t document_size) {
  constexpr std::uint64_t kTimesTheDocument = 1000;
  if (document_size > UINT64_MAX / kTimesTheDocument) return UINT64_MAX;
  return std::max(kMinCsvOutputLimit, document_size * kTimesTheDocument);
}

void ReportCsvWriteFailure(ConvertContext& context, const std::string& path, int error) {
  // In the form of a failed creation, which scripts already look for, with the system's reason.
  ReportCreateFailure(context, path, platform::SystemErrorText(error));
}

void ReportCsvTooLarge(ConvertContext& context, const std::string& title, const std::string& path,
                       std::optional<std::uint64_t> size) {
  const std::string limit = std::to_string(context.csv_output_limit) +
                            " bytes (1 GiB, or 1000 times the size of the document when that is "
                            "larger)";
  const std::string would = size ? std::to_string(*size) + " bytes, past the limit of " + limit
                                 : "more than the limit of " + limit;
  ReportToLog(context, "Err: CSV output of sheet \"" + platform::ShownName(title) +
                           "\" stopped: it would take " + would + "; nothing written to " +
                           platform::ShownName(path) + "\r\n");
}

void WriteGridsToCsv(ConvertContext& context, std::span<const SheetGrid> grids) {
  for (const SheetGrid& grid : grids) {
    context.ExtractErrorLog.clear();
    const std::string path = context.TargetDir + grid.title + ".csv";
    if (IsUnsafeTitle(grid.title)) {
      ReportCreateFailure(context, path, "Invalid filename");
      return;
    }
    CsvRowStream rows(NoSharedFields());
    if (!rows.Open(context.TargetDir, grid.column_count, context.csv_output_limit)) {
      ReportCreateFailure(context, path, CsvCreateErrorDescription(rows.WriteError()));
      return;
    }
    if (ReportedForeignObject(context, path, rows.KindOf(grid.title + ".csv"))) return;
    // Rule: a sheet whose CSV would dwarf the document (a vast empty extent, a long text repeated
    // in every cell) is not written at all; the other sheets still are.
    const std::uint64_t least = LeastCsvSize(grid);
    if (least > context.csv_output_limit) {
      ReportCsvTooLarge(context, grid.title, path, least);
      continue;
    }
    if (!PutGrid(grid, rows)) {
      if (rows.refusal() == CsvRowStream::Refusal::kTooLarge)
        ReportCsvTooLarge(context, grid.title, path, std::nullopt);
      else
        ReportCsvWriteFailure(context, path, rows.WriteError());
      continue;
    }
    // The name refuses the finished file (a folder stands there, the name is too long): reported
    // as a creation that failed for that reason.
    if (!rows.Commit(grid.title + ".csv")) {
      ReportCreateFailure(context, path, CsvCreateErrorDescription(rows.WriteError()));
      return;
    }
  }
}

void WriteColumnToCsv(ConvertContext& context, const std::string& title,
                      std::span<const std::string_view> texts) {
  if (texts.empty()) return;
  SheetGrid grid;
  grid.title = title;
  grid.column_count = 1;
  for (const std::string_view text : texts)
    grid.rows.push_back({static_cast<std::int64_t>(grid.rows.size()) + 1, {{1, text}}});
  grid.row_count = static_cast<std::int64_t>(grid.rows.size());
  WriteGridsToCsv(context, std::span<const SheetGrid>(&grid, 1));
}

void CommitCsvRows(ConvertContext& context, const std::string& title, CsvRowStream& rows) {
  context.ExtractErrorLog.clear();
  const std::string path = context.TargetDir + title + ".csv";
  if (IsUnsafeTitle(title)) {
    rows.Abandon();
    ReportCreateFailure(context, path, "Invalid filename");
    return;
  }
  if (ReportedForeignObject(context, path, rows.KindOf(title + ".csv"))) {
    rows.Abandon();
    return;
  }
  // The name refuses the finished file (a folder stands there, the name is too long): reported
  // as a creation that failed for that reason.
  if (!rows.Commit(title + ".csv"))
    ReportCreateFailure(context, path, CsvCreateErrorDescription(rows.WriteError()));
}

}  // namespace convert
