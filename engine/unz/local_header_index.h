// The archive's local headers, found by a scan, for entries whose directory record is wrong: an
// offset that points at no local header, or at the header of an entry of another name. Such an
// entry is read from the local header that carries its name, with the sizes that header (or its
// data descriptor) gives. The scan is made once a run, the first time it is needed: an archive
// whose records are right never pays for it.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/unz/archive_reader.h"
#include "zipformat/local_header_scanner.h"

namespace unz {

class LocalHeaderIndex {
 public:
  // The first local header named `name` that no directory record points at and no entry took
  // yet, now taken; null when there is none.
  const zipformat::RecoveredEntry* Claim(const ByteSource& source, const Directory& dir,
                                         std::string_view name);

 private:
  bool scanned_ = false;
  std::vector<zipformat::RecoveredEntry> headers_;
  std::vector<bool> taken_;
};

}  // namespace unz
