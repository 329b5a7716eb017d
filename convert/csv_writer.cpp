// Writes worksheet grids as CSV files beside the document, streaming the lines in large pieces
// so a wide or long sheet never needs its whole file in memory.
#include "convert/csv_writer.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/file_io.h"
#include "platform/path.h"

namespace convert {
namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::size_t kFlushSize = 1 << 20;

// Titles that would name a file outside TargetDir, or no file at all.
bool IsUnsafeTitle(std::string_view title) {
  for (char c : title)
    if (c == '\0' || platform::IsPathDelimiter(c)) return true;
  return false;
}

// One line of the grid: C fields, each followed by a comma, then CR LF.
void AppendRow(const GridRow* row, int columns, std::string& out) {
  int next = 1;
  if (row != nullptr) {
    for (const GridCell& cell : row->cells) {
      if (cell.column > columns) break;
      if (cell.column < next) continue;  // cells come in increasing columns; never step back
      out.append(static_cast<std::size_t>(cell.column - next), ',');
      AppendCsvField(cell.text(), out);
      out.push_back(',');
      next = cell.column + 1;
    }
  }
  if (columns >= next) out.append(static_cast<std::size_t>(columns - next + 1), ',');
  out.append("\r\n");
}

// Calls `sink` with the file's bytes in pieces of about kFlushSize.
template <typename Sink>
void ProduceCsv(const SheetGrid& grid, Sink&& sink) {
  std::string pending;
  auto row_it = grid.rows.begin();
  for (std::int64_t number = 1; number <= grid.row_count; ++number) {
    const GridRow* row = nullptr;
    if (row_it != grid.rows.end() && row_it->number == number) row = &*row_it++;
    AppendRow(row, grid.column_count, pending);
    if (pending.size() >= kFlushSize) {
      if (!sink(std::string_view(pending))) return;
      pending.clear();
    }
  }
  if (!pending.empty()) sink(std::string_view(pending));
}

}  // namespace

void AppendCsvField(std::string_view field, std::string& line) {
  // Nearly every field holds none of the four bytes that matter: one pass tells.
  if (std::none_of(field.begin(), field.end(),
                   [](char c) { return c == '"' || c == ',' || c == '\r' || c == '\n'; })) {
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
  ProduceCsv(grid, [&csv](std::string_view piece) {
    csv.append(piece);
    return true;
  });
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

void ReportCreateFailure(ConvertContext& context, const std::string& path,
                         const std::string& description) {
  context.ExtractErrorLog =
      "Error occurred when trying to open " + path + "\r" + "\n" + "Error # " + description + "\r\n";
  context.console.Write(context.ExtractErrorLog);
}

}  // namespace

void WriteGridsToCsv(ConvertContext& context, std::span<const SheetGrid> grids) {
  for (const SheetGrid& grid : grids) {
    context.ExtractErrorLog.clear();
    std::string path = context.TargetDir + grid.title + ".csv";
    platform::OutputFile file;
    int error = 0;
    if (IsUnsafeTitle(grid.title)) {
      ReportCreateFailure(context, path, "Invalid filename");
      return;
    }
    if (!file.Create(path, &error)) {
      ReportCreateFailure(context, path, CsvCreateErrorDescription(error));
      return;
    }
    ProduceCsv(grid, [&file](std::string_view piece) { return file.Write(piece); });
    file.Close();
  }
}

void CommitCsvRows(ConvertContext& context, const std::string& title, CsvRowStream& rows) {
  context.ExtractErrorLog.clear();
  std::string path = context.TargetDir + title + ".csv";
  if (IsUnsafeTitle(title)) {
    rows.Abandon();
    ReportCreateFailure(context, path, "Invalid filename");
    return;
  }
  int error = 0;
  if (platform::ReplaceFile(rows.Path(), path, &error)) {
    rows.Committed();
    return;
  }
  // The name refused the finished file: it is created as the grid's file would be, so a failure
  // reads the same, and in the rare case it can be written the lines are copied into it.
  platform::OutputFile file;
  if (!file.Create(path, &error)) {
    rows.Abandon();
    ReportCreateFailure(context, path, CsvCreateErrorDescription(error));
    return;
  }
  file.AppendFileContents(rows.Path());
  file.Close();
  rows.Abandon();
}

}  // namespace convert
