// The listed entries of an archive. Only the place of each listed central header is kept, and
// an entry is read from the archive and decoded when it is looked at, through a window that
// reads ahead: listing 100,000 entries builds no 100,000 records and holds no copy of the
// directory. Entries recovered from local headers follow the listed ones as plain records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zipformat/byte_source.h"

namespace archive {

// One listed entry: the fields of its central header after the signature, then its texts.
struct ZipDirEntry {
  std::uint8_t MadeByVersion = 0;
  std::uint8_t HostVersionNo = 0;
  std::uint16_t Version = 0;
  std::uint16_t Flag = 0;
  std::uint16_t CompressionMethod = 0;
  std::uint32_t DateTime = 0;
  std::uint32_t CRC32 = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t UncompressedSize = 0;
  std::uint16_t FileNameLength = 0;
  std::uint16_t ExtraFieldLength = 0;
  std::uint16_t FileCommentLen = 0;
  std::uint16_t StartOnDisk = 0;
  std::uint16_t IntFileAttrib = 0;
  std::uint32_t ExtFileAttrib = 0;
  std::uint32_t RelOffLocalHdr = 0;
  std::string FileName;  // native form: every "/" and "\" turned into the path delimiter
  std::string FileComment;
  bool Encrypted = false;
  std::string ExtraData;
};

class ZipDirEntries {
 public:
  // Reads forward, decoding each entry into a record it keeps, so stepping through every entry
  // reuses one set of strings.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ZipDirEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const ZipDirEntry*;
    using reference = const ZipDirEntry&;

    const_iterator() = default;
    const_iterator(const ZipDirEntries* owner, std::size_t index) : owner_(owner), index_(index) {}
    const ZipDirEntry& operator*() const;
    const ZipDirEntry* operator->() const { return &**this; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const ZipDirEntries* owner_ = nullptr;
    std::size_t index_ = 0;
    mutable ZipDirEntry current_;
    mutable std::size_t decoded_ = SIZE_MAX;
  };

  ZipDirEntries() = default;
  // Plain records only, as recovered entries are kept (and as tests build lists).
  explicit ZipDirEntries(std::vector<ZipDirEntry> records) : records_(std::move(records)) {}
  ZipDirEntries(ZipDirEntries&&) = default;
  ZipDirEntries& operator=(ZipDirEntries&&) = default;

  // Looking at entries reads ahead into a window of the list's own: one reader at a time.

  std::size_t size() const { return positions_.size() + records_.size(); }
  bool empty() const { return size() == 0; }
  ZipDirEntry operator[](std::size_t index) const;
  ZipDirEntry back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  void DecodeInto(std::size_t index, ZipDirEntry& out) const;
  // The entry's FileName alone: a view of the stored bytes when they need no change, else of
  // `scratch`, which receives the converted name. Valid until `scratch` or the list changes.
  std::string_view NameAt(std::size_t index, std::string& scratch) const;

  // Building the list: where the headers are read from, then each listed header's place counted
  // from `directory_start` (in order, before any record), then the recovered records.
  void ReadFrom(std::shared_ptr<const zipformat::ByteSource> source,
                std::uint64_t directory_start) {
    source_ = std::move(source);
    directory_start_ = directory_start;
  }
  void AddListed(std::uint32_t position) { positions_.push_back(position); }
  void Reserve(std::size_t count) { positions_.reserve(count); }
  void AddRecord(ZipDirEntry entry) { records_.push_back(std::move(entry)); }

 private:
  // The header of a listed entry, whole; empty when it can no longer be read as listed.
  std::string_view HeaderAt(std::size_t index) const;

  std::shared_ptr<const zipformat::ByteSource> source_;
  std::uint64_t directory_start_ = 0;
  std::vector<std::uint32_t> positions_;
  std::vector<ZipDirEntry> records_;
  mutable std::unique_ptr<char[]> window_;
  mutable std::uint64_t window_start_ = 0;  // offset from directory_start_
  mutable std::size_t window_size_ = 0;
  mutable std::size_t window_capacity_ = 0;
};

// An entry's name in native form, from its stored bytes and header fields (code page 437 names
// converted to UTF-8): a view of `stored` when it needs no change, else of `scratch`, which
// receives the converted name.
std::string_view EntryNameView(std::string_view stored, std::uint8_t made_by_version,
                               std::uint8_t host_system, std::uint16_t flags, std::string& scratch);

// Decodes the central header at the start of `header` (whole, signature checked before) into
// `out`, reusing its strings.
void DecodeCentralHeader(std::string_view header, ZipDirEntry& out);

}  // namespace archive
