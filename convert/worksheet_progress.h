// Progress dots of the workbook conversion: one "." per percent of all sheets' declared rows,
// counted afresh from 0 for every sheet.
#pragma once
#include <cstdint>

#include "convert/worksheet_scan.h"
#include "platform/console.h"

namespace convert {

// Totals above this are held at it, so no sum of declared rows can overflow; no workbook comes
// near it, so the dots are the same as with the exact sum.
inline constexpr std::int64_t kMaxProgressRows = 1'000'000'000'000'000;

class ProgressDots final : public IRowListener {
 public:
  ProgressDots(platform::IConsole& console, std::int64_t total_rows);
  void StartSheet() { printed_percent_ = 0; }
  void FinishSheet(std::int64_t last_row);
  void RowReached(std::int64_t row_number) override;

 private:
  platform::IConsole& console_;
  std::int64_t total_rows_;
  std::int64_t rows_done_ = 0;
  std::int64_t printed_percent_ = 0;
};

// Adds a sheet's declared rows to a total, holding it at kMaxProgressRows.
std::int64_t AddProgressRows(std::int64_t total, std::int64_t rows);

}  // namespace convert
