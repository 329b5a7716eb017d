// Extraction in batches sized to the free space, from the last chosen entry towards the first.
// Used only when the quick space check fails; the host supplies the measurements and reactions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "core/global_state.h"

namespace core {

class IBatchHost {
 public:
  virtual ~IBatchHost() = default;
  virtual std::optional<std::uint64_t> MeasureFreeSpace() = 0;
  // Extracts one batch; false when the extract call failed (no further batches then).
  virtual bool ExtractBatch(const TStringList& batch) = 0;
  // Names given and no more than the minimum free: the run ends after this.
  virtual void ReportTooLittleSpace() = 0;
  // Whole archive and not even one entry fits: true asks to measure again and retry.
  virtual bool AskRetryWhenNothingFits() = 0;
};

inline constexpr std::uint64_t kMinimumFreeSpace = 100000;
inline constexpr std::uint64_t kBytesPerStrideUnit = 100000;
inline constexpr long kFirstStride = 100;
inline constexpr long kMinimumStride = 3;

void ExtractListInBatches(const TStringList& list, IBatchHost& host);
void ExtractArchiveInBatches(const archive::ZipDirEntries& entries, IBatchHost& host);

}  // namespace core
