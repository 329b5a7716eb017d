// Percentages of rows read over all sheets, shown as dots that each go out as one write.
#include "convert/worksheet_progress.h"

#include <algorithm>

namespace convert {

std::int64_t AddProgressRows(std::int64_t total, std::int64_t rows) {
  if (rows <= 0) return total;
  return rows >= kMaxProgressRows - total ? kMaxProgressRows : total + rows;
}

ProgressDots::ProgressDots(platform::IConsole& console, std::int64_t total_rows)
    : console_(console), total_rows_(std::clamp<std::int64_t>(total_rows, 0, kMaxProgressRows)) {}

void ProgressDots::FinishSheet(std::int64_t last_row) {
  rows_done_ = AddProgressRows(rows_done_, last_row);
}

void ProgressDots::RowReached(std::int64_t row_number) {
  if (total_rows_ == 0) return;
  std::int64_t position = std::clamp<std::int64_t>(
      AddProgressRows(rows_done_, std::max<std::int64_t>(row_number, 0)), 0, total_rows_);
  // position <= 1e15, so position * 100 stays far inside 64 bits.
  std::int64_t percent = position * 100 / total_rows_;
  for (std::int64_t dot = printed_percent_; dot < percent; ++dot) console_.Write(".");
  printed_percent_ = percent;
}

}  // namespace convert
