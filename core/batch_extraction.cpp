// Batch plans: for names, a stride of 100 entries per 100000 free bytes (at least 3) from the
// highest index down to a multiple of the stride; for the whole archive, as many entries as fit
// in the free space measured before each pass.
#include "core/batch_extraction.h"

namespace core {

void ExtractListInBatches(const TStringList& list, IBatchHost& host) {
  long next = static_cast<long>(list.size()) - 1;
  long stride = kFirstStride;
  TStringList batch;
  while (next >= 0) {
    if (std::optional<std::uint64_t> free = host.MeasureFreeSpace()) {
      if (*free <= kMinimumFreeSpace) {
        host.ReportTooLittleSpace();
        return;
      }
      std::uint64_t units = *free / kBytesPerStrideUnit;
      stride =
          units <= 2 ? kMinimumStride : static_cast<long>(std::min<std::uint64_t>(units, 1u << 30));
    }
    batch.clear();
    long i = next;
    for (; i >= 0; --i) {
      batch.push_back(list[static_cast<std::size_t>(i)]);
      if (i % stride == 0) break;
    }
    next = i - 1;
    if (!host.ExtractBatch(batch)) return;
  }
}

void ExtractArchiveInBatches(const archive::ZipDirEntries& entries, IBatchHost& host) {
  long next = static_cast<long>(entries.size()) - 1;
  TStringList batch;
  archive::ZipDirEntry entry;
  while (next >= 0) {
    const std::optional<std::uint64_t> free = host.MeasureFreeSpace();
    batch.clear();
    std::uint64_t sum = 0;
    bool retry = false;
    long i = next;
    while (i >= 0) {
      entries.DecodeInto(static_cast<std::size_t>(i), entry);
      sum += entry.UncompressedSize;
      if (free && sum < *free) {
        batch.push_back(entry.FileName);
        --i;
        continue;
      }
      if (batch.empty()) retry = host.AskRetryWhenNothingFits();
      break;
    }
    next = i;
    if (!batch.empty() && !host.ExtractBatch(batch)) return;
    // Another pass after a batch that stopped at an entry that did not fit, or on a retry.
    if (i < 0) return;
    if (batch.empty() && !retry) return;
  }
}

}  // namespace core
