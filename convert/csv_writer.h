// The CSV writer: one file per worksheet grid, TargetDir + title + ".csv", every field followed by
// a comma, CR LF line ends, no header.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/convert_context.h"
#include "convert/csv_row_stream.h"
#include "convert/worksheet_grid.h"

namespace convert {

// Appends one field as written: quotes doubled; enclosed in quotes when it holds a comma, a
// quote, CR or LF; no-break spaces dropped from fields that hold a comma or CR LF.
void AppendCsvField(std::string_view field, std::string& line);
// A field written as it stands: it holds none of the four bytes that call for quotes.
// Eight bytes at a time: a table of a million strings is looked through once.
inline bool IsPlainCsvField(std::string_view field) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  // Whether a byte of `word` equals `c`: that byte of the difference is zero.
  auto holds = [](std::uint64_t word, unsigned char c) {
    const std::uint64_t diff = word ^ (kOnes * c);
    return ((diff - kOnes) & ~diff & kHighs) != 0;
  };
  std::size_t i = 0;
  for (; i + 8 <= field.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + i, sizeof word);
    if (holds(word, '"') || holds(word, ',') || holds(word, '\r') || holds(word, '\n'))
      return false;
  }
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '"' || c == ',' || c == '\r' || c == '\n') return false;
  }
  return true;
}
// The whole file a grid gives, for tests and fuzzing.
std::string GridToCsv(const SheetGrid& grid);
// The run-time text for a failed creation's system error number.
std::string CsvCreateErrorDescription(int error);
// Writes a file for each grid in turn; a creation failure is reported at once and ends the call.
// A file takes its name only when complete; one that fails to be written, or would pass the
// context's output limit, is reported at once and not written at all.
void WriteGridsToCsv(ConvertContext& context, std::span<const SheetGrid> grids);
// Writes `texts` one per line as TargetDir + title + ".csv", as WriteGridsToCsv writes a grid;
// nothing when there are none.
void WriteColumnToCsv(ConvertContext& context, const std::string& title,
                      std::span<const std::string_view> texts);
// Gives a finished row stream its file name, TargetDir + title + ".csv", replacing any file of
// that name; a name that cannot be created is reported as WriteGridsToCsv reports it.
void CommitCsvRows(ConvertContext& context, const std::string& title, CsvRowStream& rows);
// The reports of a CSV file that was not written in full: a write failed with system error
// `error`; or the file would take `size` bytes (more than the limit, when not known), past the
// limit.
void ReportCsvWriteFailure(ConvertContext& context, const std::string& path, int error);
void ReportCsvTooLarge(ConvertContext& context, const std::string& title, const std::string& path,
                       std::optional<std::uint64_t> size);

}  // namespace convert
