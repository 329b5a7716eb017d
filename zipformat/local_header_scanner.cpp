// The local-header scan of a damaged archive.
#include "zipformat/local_header_scanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zipformat {

// Rebuilds a list of entries by walking the file forward. Scan takes the next local-header
// signature from FindSignature, lets ReadPlausibleHeader judge it, and goes on from the position
// Delimit returns after sizing the entry's data. They share one window of file bytes:
// FindSignature has Cover load it, and ReadExact copies from it where it can and otherwise calls
// the read function. LimitedTo and ReadsOf make read functions that stop at a given offset.
ReadAtFn LimitedTo(ReadAtFn read_at, std::uint64_t end) {
  return [read_at = std::move(read_at), end](std::uint64_t offset, void* buffer,
                                             std::size_t count) -> std::int64_t {
    if (offset >= end) return 0;
    // Shortens a read that crosses the end: with end at 100, a read of 50 bytes at 80 asks for 20.
    // The check above keeps the subtraction from wrapping.
    if (count > end - offset) count = static_cast<std::size_t>(end - offset);
    return read_at(offset, buffer, count);
  };
}

// The returned function holds the source by reference, so the source must outlive it.
ReadAtFn ReadsOf(const ByteSource& source, std::uint64_t end) {
  return LimitedTo([&source](std::uint64_t offset, void* buffer,
                             std::size_t count) { return source.ReadAt(offset, buffer, count); },
                   end);
}

bool IsKnownMethod(std::uint16_t method) {
  switch (method) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
    case 14:
    case 18:
    case 19:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 99:
      return true;
    default:
      return false;
  }
}

bool IsPlausibleName(const std::string& name) {
  if (name.empty()) return false;
  // Taken as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and fail
  // the test for control bytes.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::vector<RecoveredEntry> LocalHeaderScanner::Scan(std::uint64_t start, std::size_t max_entries) {
  std::vector<RecoveredEntry> entries;
  std::uint64_t pos = start;
  while (entries.size() < max_entries) {
    std::uint64_t candidate = FindSignature(pos, kAnyLocal);
    if (candidate == kNone) break;
    RecoveredEntry entry;
    if (!ReadPlausibleHeader(candidate, entry)) {
      // Moves on by a single byte, because a real header may begin within the bytes of the
      // rejected one.
      pos = candidate + 1;
      continue;
    }
    pos = Delimit(entry);
    entries.push_back(std::move(entry));
  }
  // An entry's data never runs into the next entry's header.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    RecoveredEntry& e = entries[i];
    const std::uint64_t limit = entries[i + 1].header_offset;
    // This occurs when Delimit let the scan go on inside the data. Data at 100 with a size of 500
    // and a next header at 300 is cut to 200 bytes.
    if (e.data_offset + e.data_size > limit) {
      e.data_size = limit > e.data_offset ? limit - e.data_offset : 0;
      e.cut_off = true;
    }
  }
  return entries;
}

bool LocalHeaderScanner::ReadPlausibleHeader(std::uint64_t offset, RecoveredEntry& entry,
                                             bool read_extra) {
  unsigned char fixed[kLocalHeaderSize];
  if (!ReadExact(offset, fixed, sizeof fixed)) return false;
  if (!ParseLocalHeader(std::string_view(reinterpret_cast<char*>(fixed), sizeof fixed),
                        entry.header))
    return false;
  const LocalHeader& h = entry.header;
  // These tests need only the fixed part, so a false signature is mostly turned away before its
  // name is read.
  if (!IsKnownMethod(h.method) || h.name_length == 0 || h.name_length > kMaxRecoveredNameLength)
    return false;
  const std::uint64_t name_at = offset + kLocalHeaderSize;
  // Keeps data_offset within the file, which Delimit relies on when it subtracts it from
  // file_size_.
  if (name_at + h.name_length + h.extra_length > file_size_) return false;
  entry.name.resize(h.name_length);
  if (!ReadExact(name_at, entry.name.data(), h.name_length) || !IsPlausibleName(entry.name))
    return false;
  if (read_extra) entry.extra.resize(h.extra_length);
  if (read_extra && h.extra_length != 0 &&
      !ReadExact(name_at + h.name_length, entry.extra.data(), h.extra_length))
    return false;
  // On failure the header and name may already be filled, so Scan starts each candidate with a new
  // entry.
  entry.header_offset = offset;
  entry.data_offset = name_at + h.name_length + h.extra_length;
  return true;
}

bool LocalHeaderScanner::ReadExact(std::uint64_t offset, void* buffer, std::size_t count) {
  // Only a range wholly inside the window is copied from it. One that crosses an edge is read
  // separately and leaves the window in place for the search.
  if (offset >= window_start_ && offset + count <= window_start_ + window_.size()) {
    std::memcpy(buffer, window_.data() + (offset - window_start_), count);
    return true;
  }
  return read_at_(offset, buffer, count) == static_cast<std::int64_t>(count);
}

bool LocalHeaderScanner::IsBoundarySignature(std::uint32_t sig) {
  return sig == kLocalHeaderSignature || sig == kCentralHeaderSignature ||
         sig == kEndRecordSignature || sig == kDataDescriptorSignature;
}

std::uint64_t LocalHeaderScanner::FindSignature(std::uint64_t from, SignatureSet set) {
  while (from + 4 <= file_size_) {
    if (!Cover(from)) return kNone;
    const unsigned char* base = window_.data();
    const std::size_t begin = static_cast<std::size_t>(from - window_start_);
    const std::size_t end = window_.size();
    const unsigned char* p = base + begin;
    while (true) {
      // Every signature of both sets is stored with 'P' (0x50) as its first byte, so memchr can
      // skip to the candidates before four bytes are compared.
      p = static_cast<const unsigned char*>(
          std::memchr(p, 'P', static_cast<std::size_t>(base + end - p)));
      if (p == nullptr || base + end - p < 4) break;
      const std::uint32_t sig = Le32At(p);
      if (set == kAnyLocal ? sig == kLocalHeaderSignature : IsBoundarySignature(sig))
        return window_start_ + static_cast<std::uint64_t>(p - base);
      ++p;
    }
    // Continue where a signature could still start (the last three bytes may begin one).
    const std::uint64_t window_end = window_start_ + end;
    if (window_end >= file_size_) return kNone;
    // A window that ends at 1000 is followed by a search from 997, so a signature across the edge
    // is seen whole, and none is found twice.
    from = window_end - 3 > from ? window_end - 3 : from + 1;
  }
  return kNone;
}

// Keeps the current window while it holds four bytes at the wanted offset. A read that brings
// fewer than four counts as failure, which FindSignature reports as no signature found.
bool LocalHeaderScanner::Cover(std::uint64_t from) {
  if (!window_.empty() && from >= window_start_ && from + 4 <= window_start_ + window_.size())
    return true;
  // FindSignature has checked that four bytes of the file remain here, so the subtraction cannot
  // wrap.
  const std::uint64_t count = std::min<std::uint64_t>(kWindow, file_size_ - from);
  window_.resize(static_cast<std::size_t>(count));
  const std::int64_t n = read_at_(from, window_.data(), window_.size());
  if (n < 4) return false;
  // After a short read only the bytes that arrived are searched.
  window_.resize(static_cast<std::size_t>(n));
  window_start_ = from;
  return true;
}

// The result is never below the data offset, so the scan always advances. Returning the data
// offset itself makes Scan search the entry's own bytes for further headers.
std::uint64_t LocalHeaderScanner::Delimit(RecoveredEntry& entry) {
  LocalHeader& h = entry.header;
  const std::uint64_t data = entry.data_offset;
  if (!(h.flags & kFlagDataDescriptor)) {
    const std::uint64_t end = data + h.compressed_size;
    entry.sizes_known = true;
    if (end > file_size_) {
      // Cut off, or a damaged size: either way later entries may still lie inside.
      entry.cut_off = true;
      entry.data_size = file_size_ - data;
      return data;
    }
    entry.data_size = h.compressed_size;
    unsigned char next[4];
    // Trust the declared size only when a zip structure follows it; otherwise look inside.
    if (end == file_size_ || (ReadExact(end, next, 4) && IsBoundarySignature(Le32At(next))))
      return end;
    return data;
  }
  // Sizes follow the data: the entry ends at a descriptor whose size matches its distance,
  // else at the next plausible header or the end of the file.
  std::uint64_t pos = data;
  while (true) {
    const std::uint64_t hit = FindSignature(pos, kAnyBoundary);
    if (hit == kNone) {
      // With no structure left, the rest of the file counts as this entry's data, and the returned
      // position ends the scan.
      entry.data_size = file_size_ - data;
      entry.cut_off = true;
      return file_size_;
    }
    char d[16];
    DataDescriptor descriptor;
    // The distance test passes over descriptor signatures that merely occur in the data: with data
    // at 1000, a hit at 1500 is taken only if it states a compressed size of 500.
    if (Le32AtFile(hit) == kDataDescriptorSignature && ReadExact(hit, d, sizeof d) &&
        ParseDataDescriptor(std::string_view(d, sizeof d), descriptor) &&
        descriptor.compressed_size == hit - data) {
      h.crc32 = descriptor.crc32;
      h.compressed_size = descriptor.compressed_size;
      h.uncompressed_size = descriptor.uncompressed_size;
      entry.sizes_known = true;
      entry.data_size = hit - data;
      return hit + sizeof d;
    }
    RecoveredEntry next;
    const std::uint32_t sig = Le32AtFile(hit);
    // Central and end signatures are accepted on their four bytes, a local one only with a
    // plausible header. sizes_known stays false, as the size is inferred from where the next
    // structure begins.
    if (sig == kCentralHeaderSignature || sig == kEndRecordSignature ||
        (sig == kLocalHeaderSignature && ReadPlausibleHeader(hit, next, false))) {
      entry.data_size = hit - data;
      return hit;
    }
    // An unmatched descriptor or implausible local header is treated as part of the data.
    pos = hit + 1;
  }
}

std::uint32_t LocalHeaderScanner::Le32AtFile(std::uint64_t offset) {
  unsigned char b[4];
  // Zero equals none of the signatures, so a failed read compares as no match.
  return ReadExact(offset, b, 4) ? Le32At(b) : 0;
}

}  // namespace zipformat
