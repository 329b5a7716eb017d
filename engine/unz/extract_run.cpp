// The extraction loop. Each entry passes the same gates in order (name, link, overlap, method,
// local header, password, output file), and a fault at any gate skips that entry only.
#include "engine/unz/extract_run.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "engine/unz/aes_cipher.h"
#include "engine/unz/archive_reader.h"
#include "engine/unz/crypto_library.h"
#include "engine/unz/entry_bounds.h"
#include "engine/unz/entry_decoder.h"
#include "engine/unz/entry_name.h"
#include "engine/unz/file_finisher.h"
#include "engine/unz/local_header_index.h"
#include "engine/unz/messages.h"
#include "engine/unz/output_folder.h"
#include "engine/unz/password_keeper.h"
#include "engine/unz/spec_matcher.h"
#include "engine/unz/traditional_cipher.h"
#include "platform/file_io.h"
#include "platform/pending_file.h"
#include "zipformat/read_ahead_source.h"
#include "zipformat/records.h"

namespace unz {
namespace {

constexpr std::uint32_t kUnixHost = 3;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::size_t kCopyScratch = 1u << 20;
// Entries up to this size are decoded into memory and their files finished on a second thread.
constexpr std::uint64_t kFinishBehindUpTo = std::uint64_t{1} << 20;
// Files being finished at once: each is listed for removal on termination, a list of a few dozen.
constexpr std::size_t kMaxUnfinished = 16;
constexpr std::uint64_t kMaxUnfinishedBytes = std::uint64_t{16} << 20;

bool IsLinkEntry(const CentralEntry& e) {
  return e.host_system == kUnixHost && ((e.external_attributes >> 16) & kUnixTypeMask) == kUnixLink;
}

// Where an entry's data lies and what describes it.
struct Placement {
  std::uint64_t data_offset = 0;
  std::uint64_t available = 0;  // bytes of data that may be read
  bool cut_off = false;         // fewer than the entry's compressed size
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t declared_size = 0;
  bool sizes_unknown = false;
  std::uint64_t compressed_size = 0;    // as declared, or the data present where none is
  zipformat::AesExtra aes;              // where the method says AES
  bool crc_stored = true;               // false for AES entries of the form that leaves it out
  bool size_confirmed = false;          // a second record repeats the directory's size and CRC
  std::uint64_t descriptor_offset = 0;  // where a data descriptor may repeat them; 0: none
};

class Run {
 public:
  Run(const ByteSource& source, const RunSettings& settings, Reporter& reporter)
      : read_ahead_(source),
        source_(read_ahead_),
        settings_(settings),
        reporter_(reporter),
        passwords_(settings.password, settings.password_request_count) {}

  std::int32_t Execute();

 private:
  // True when the entry's data were decoded (fully or in part); false when they were not, or
  // when its file is being finished on the second thread (counted when it is).
  bool ExtractOne(std::size_t index);
  // Hands the entry's file to the second thread when it is small and one can be had; false when
  // the entry is to be written here.
  bool FinishBehind(std::size_t index, const Placement& place, const DecodeRequest& request,
                    std::unique_ptr<platform::PendingFile>& file,
                    std::shared_ptr<const platform::Descriptor> folder, std::string path);
  // Reports the outcome of each file finished on the second thread, oldest first, then the
  // reports held back behind it; waits while more than `left` files are unfinished.
  void Collect(std::size_t left);
  void CollectFinished() { Collect(std::numeric_limits<std::size_t>::max()); }
  void CollectAll() { Collect(0); }
  void Skip(std::int32_t code, const std::string& message, std::string_view name) {
    reporter_.Message(code, message);
    reporter_.Skipped(code, name);
  }
  // Where the entry's data lies and what it is decoded by: from its directory record, or, where
  // the record points at no header of its own, from the local header that bears its name. False
  // (reported) when neither can be had.
  bool Place(std::size_t index, Placement& place);
  void ConfirmSize(const CentralEntry& e, const zipformat::LocalHeader& local,
                   std::uint64_t data_offset, Placement& place);
  bool ReportOutcome(const CentralEntry& e, const Placement& place, const DecodeResult& result,
                     std::string_view path, int write_error);
  // Asks for the password of an AES-encrypted entry where needed and readies `aes_` for its
  // data; false (reported) when the entry is to be skipped.
  bool UnlockAes(std::string_view name, const Placement& place);
  // Decodes the entry; an AES-encrypted one is then checked against its authentication code.
  DecodeResult DecodeEntry(const DecodeRequest& request, EntrySink& sink);

  // An entry whose file is being finished on the second thread, and the reports that came after
  // it, held back until its outcome is known.
  struct Unfinished {
    std::size_t index;
    Placement place;
    DecodeResult result;
    std::string path;
    std::vector<Reporter::Held> after;
  };

  // Headers and the data of small entries are read in windows; large reads go straight through.
  zipformat::ReadAheadSource read_ahead_;
  const ByteSource& source_;
  const RunSettings& settings_;
  Reporter& reporter_;
  PasswordKeeper passwords_;
  CryptoLibrary crypto_;
  std::optional<AesCipher> aes_;   // the entry's, where it is AES-encrypted
  bool aes_code_present_ = false;  // its authentication code lies whole in the file
  Directory dir_;
  EntryBounds bounds_;
  OutputFolder output_;
  EntryDecoder decoder_;
  SplitName split_;
  std::unique_ptr<std::uint8_t[]> copy_scratch_;  // left unfilled: only what is used is touched
  LocalHeaderIndex local_headers_;
  std::unordered_set<std::uint64_t> claimed_starts_;  // shared starts an entry took
  std::size_t relocated_ = 0;  // entries read from a local header their record did not point at
  std::int32_t extracted_ = 0;
  std::optional<FileFinisher> finisher_;
  bool finisher_refused_ = false;  // no second thread to be had
  std::size_t small_entries_ = 0;
  std::deque<Unfinished> unfinished_;
};

std::int32_t Run::Execute() {
  const SpecMatcher matcher(settings_.specs);
  const ReadOutcome outcome = ReadDirectory(
      source_, dir_, [&matcher](std::string_view name) { return matcher.Matches(name); });
  if (outcome == ReadOutcome::kReadFailed) {
    reporter_.Message(kErrArchiveOpen,
                      messages::CannotOpenArchive(settings_.archive_name, "read error"));
    reporter_.EndOfBatch();
    return 0;
  }
  if (outcome == ReadOutcome::kNoEndRecord) {
    // Salvage: without a directory, the entries are found by their local headers.
    dir_ = Directory{};
    dir_.no_directory = true;
    if (RecoverFromLocalHeaders(source_, dir_) == 0) {
      reporter_.Message(kErrNotArchive, messages::NotAnArchive(settings_.archive_name));
      reporter_.EndOfBatch();
      return 0;
    }
    reporter_.Message(kErrDirectory,
                      messages::Recovered(settings_.archive_name, dir_.recovered, true));
  } else if (dir_.damaged) {
    reporter_.Message(kErrDirectory, messages::DirectoryDamaged(settings_.archive_name,
                                                                dir_.damage_offset, dir_.listed));
    if (RecoverFromLocalHeaders(source_, dir_) > 0) {
      reporter_.Message(kErrDirectory,
                        messages::Recovered(settings_.archive_name, dir_.recovered, false));
    }
  } else if (dir_.listed == 0 && dir_.directory_offset > 0 &&
             RecoverFromLocalHeaders(source_, dir_) > 0) {
    // The end record says the archive is empty, yet bytes come before it: entries it forgot.
    reporter_.Message(kErrDirectory,
                      messages::Recovered(settings_.archive_name, dir_.recovered, false));
  }
  // Listed entries were filtered while the directory was read; recovered ones were all kept.
  const std::size_t first_recovered = dir_.entries.size() - dir_.recovered;
  std::vector<std::size_t> selected;
  std::uint64_t total_size = 0;
  for (std::size_t i = 0; i < dir_.entries.size(); ++i) {
    const CentralEntry& e = dir_.entries[i];
    if (i >= first_recovered && !matcher.Matches(e.name)) continue;
    if (SplitEntryName(e.name, split_) == NameVerdict::kFolderOnly) continue;
    selected.push_back(i);
    total_size += e.uncompressed_size;
  }
  if (!ComputeEntryBounds(source_, dir_, selected, bounds_)) {
    reporter_.Message(kErrArchiveOpen,
                      messages::CannotOpenArchive(settings_.archive_name, "read error"));
    reporter_.EndOfBatch();
    return 0;
  }
  reporter_.TotalFiles(selected.size());
  reporter_.TotalSize(total_size);

  if (!settings_.test && !selected.empty()) {
    int error = 0;
    if (!output_.Open(settings_.base_dir, &error)) {
      reporter_.Message(
          0, messages::CheckdirError(settings_.base_dir.empty() ? "." : settings_.base_dir,
                                     "the selected entries"));
      for (std::size_t index : selected) reporter_.Skipped(kErrFolder, dir_.entries[index].name);
      reporter_.EndOfBatch();
      return 0;
    }
    copy_scratch_ = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyScratch);
  }

  for (std::size_t index : selected) {
    CollectFinished();
    if (ExtractOne(index)) ++extracted_;
  }
  CollectAll();
  if (relocated_ > 0) {
    reporter_.Message(kErrDirectory,
                      messages::Recovered(settings_.archive_name, relocated_, false));
  }
  reporter_.EndOfBatch();
  return extracted_;
}

bool Run::ExtractOne(std::size_t index) {
  const CentralEntry& e = dir_.entries[index];
  reporter_.NewFile(e.uncompressed_size, e.name);

  if (SplitEntryName(e.name, split_) != NameVerdict::kOk) {
    Skip(kErrUnsafeName, messages::UnsafeName(e.name), e.name);
    return false;
  }
  if (!settings_.directories) split_.folders.clear();
  if (IsLinkEntry(e)) {
    Skip(kErrLink, messages::LinkSkipped(e.name), e.name);
    return false;
  }
  Placement place;
  if (!Place(index, place)) return false;
  const bool aes = place.method == zipformat::kMethodAes;
  if (aes) {
    // Without a usable AES field, or the library to decrypt with, it stays an unknown method.
    if (place.aes.strength == 0 || !crypto_.Load()) {
      Skip(kErrMethod, messages::UnsupportedMethod(e.name, place.method), e.name);
      return false;
    }
    place.method = place.aes.method;
    place.crc_stored = place.aes.vendor_version == 1;
  }
  if (!decoder_.Supports(place.method)) {
    Skip(kErrMethod, messages::UnsupportedMethod(e.name, place.method), e.name);
    return false;
  }

  TraditionalCipher keys("");
  aes_.reset();
  DecodeRequest request;
  std::uint64_t data_offset = place.data_offset;
  std::uint64_t available = place.available;
  if (aes) {
    CollectAll();  // a password may be asked for
    if (!UnlockAes(e.name, place)) return false;
    const std::size_t head = AesCipher::SaltSize(place.aes.strength) + AesCipher::kVerifierSize;
    const std::uint64_t data_size = place.compressed_size - AesCipher::Overhead(place.aes.strength);
    data_offset += head;
    available -= head;
    aes_code_present_ = available >= data_size + AesCipher::kCodeSize;
    available = std::min(available, data_size);
    request.cipher = &*aes_;
  } else if (place.flags & zipformat::kFlagEncrypted) {
    CollectAll();  // a password may be asked for
    std::uint8_t header[kCipherHeaderSize];
    if (available < kCipherHeaderSize || source_.ReadAt(data_offset, header, sizeof header) !=
                                             static_cast<std::int64_t>(sizeof header)) {
      Skip(kErrCutOff, messages::CutOff(e.name, 0), e.name);
      return false;
    }
    const std::uint8_t check = CipherCheckByte(place.flags, place.crc32, e.dos_date_time);
    const auto fits = [&](std::string_view password) {
      return TraditionalCipher::TryHeader(password, header, check, keys);
    };
    if (!passwords_.Unlock(e.name, reporter_, fits)) {
      Skip(kErrPassword, messages::PasswordSkipped(e.name), e.name);
      return false;
    }
    data_offset += kCipherHeaderSize;
    available -= kCipherHeaderSize;
    request.cipher = &keys;
  }
  request.data_offset = data_offset;
  request.available = available;
  request.cut_off = place.cut_off;
  request.method = place.method;
  request.flags = place.flags;
  request.declared_size = place.declared_size;
  request.crc_known = !place.sizes_unknown && place.crc_stored;
  request.crc32 = place.crc32;
  request.size_confirmed = place.size_confirmed;
  request.descriptor_offset = place.descriptor_offset;
  if (place.sizes_unknown) {
    // No declared size to hold to: bound the output by what the data present can expand to.
    constexpr std::uint64_t kMaxRatio = 1032;
    request.declared_size =
        place.method == zipformat::kMethodStored ? available : available * kMaxRatio + 64;
  }

  if (settings_.test) {
    DiscardSink sink;
    return ReportOutcome(e, place, DecodeEntry(request, sink), e.name, 0);
  }

  std::string failed;
  int error = 0;
  std::shared_ptr<const platform::Descriptor> folder = output_.Walk(split_.folders, failed, &error);
  if (folder == nullptr) {
    reporter_.Message(kInfo, messages::CheckdirError(failed, e.name));
    reporter_.Skipped(kErrFolder, e.name);
    return false;
  }
  const std::string path = output_.DisplayPath(split_.folders, split_.file);
  // Where the name is free the entry is made there at once; where something stands there, the
  // entry is written beside it and takes the name only when complete, so the file that stood
  // there, and any hard link to it, keeps its content until then.
  auto owned_file = std::make_unique<platform::PendingFile>();
  platform::PendingFile& file = *owned_file;
  platform::PendingFile::AtName made = file.CreateAtFreeName(*folder, split_.file, &error);
  if (made == platform::PendingFile::AtName::kTaken && !unfinished_.empty()) {
    // An earlier entry of the same name may still be on its way, or be removed when its write
    // fails: decide on what stands there once it is settled.
    CollectAll();
    made = file.CreateAtFreeName(*folder, split_.file, &error);
  }
  if (made == platform::PendingFile::AtName::kCreated &&
      FinishBehind(index, place, request, owned_file, folder, path))
    return false;
  CollectAll();  // progress of an entry written here is reported as it goes
  if (made == platform::PendingFile::AtName::kFailed) {
    Skip(kErrWrite, messages::CannotCreate(path, platform::SystemErrorText(error)), e.name);
    return false;
  }
  if (made == platform::PendingFile::AtName::kTaken) {
    const platform::ChildKind existing = platform::KindOfChild(*folder, split_.file);
    if (!settings_.overwrite) {
      reporter_.Message(kInfo, messages::ExistingKept(path));
      reporter_.Skipped(kErrExists, e.name);
      return false;
    }
    if (existing == platform::ChildKind::kFolder) {
      Skip(kErrWrite, messages::CannotCreate(path, "a folder of that name exists"), e.name);
      return false;
    }
    // A FIFO, device or socket is never written to, nor replaced: someone put it there.
    if (existing == platform::ChildKind::kOther) {
      Skip(kErrWrite, messages::CannotCreate(path, "not a regular file"), e.name);
      return false;
    }
    if (!file.CreateIn(*folder, {}, &error)) {
      Skip(kErrWrite, messages::CannotCreate(path, platform::SystemErrorText(error)), e.name);
      return false;
    }
  }
  FileSink sink(file, copy_scratch_.get(), kCopyScratch);
  const DecodeResult result = DecodeEntry(request, sink);
  if (result.fault == DecodeFault::kWriteFailed) {
    const int write_error = sink.error();
    file.Abandon();
    return ReportOutcome(e, place, result, path, write_error);
  }
  SetEntryTime(file.file(), e.dos_date_time);
  if (!file.Commit(split_.file)) {
    DecodeResult unwritten = result;
    unwritten.fault = DecodeFault::kWriteFailed;
    return ReportOutcome(e, place, unwritten, path, file.error());
  }
  return ReportOutcome(e, place, result, path, 0);
}

bool Run::UnlockAes(std::string_view name, const Placement& place) {
  const std::size_t salt_size = AesCipher::SaltSize(place.aes.strength);
  std::uint8_t head[AesCipher::SaltSize(3) + AesCipher::kVerifierSize];  // room for the largest
  const std::size_t head_size = salt_size + AesCipher::kVerifierSize;
  if (place.compressed_size < AesCipher::Overhead(place.aes.strength) ||
      place.available < head_size ||
      source_.ReadAt(place.data_offset, head, head_size) != static_cast<std::int64_t>(head_size)) {
    Skip(kErrCutOff, messages::CutOff(name, 0), name);
    return false;
  }
  aes_.emplace(crypto_);
  const auto fits = [&](std::string_view password) {
    return aes_->Unlock(password, place.aes.strength, head, head + salt_size);
  };
  if (!passwords_.Unlock(name, reporter_, fits)) {
    Skip(kErrPassword, messages::PasswordSkipped(name), name);
    return false;
  }
  return true;
}

DecodeResult Run::DecodeEntry(const DecodeRequest& request, EntrySink& sink) {
  DecodeResult result = decoder_.Decode(source_, request, sink, reporter_);
  if (!aes_ || result.fault != DecodeFault::kNone) return result;
  // The code covers every byte of the data, also those after the point where decoding stopped.
  std::uint8_t scratch[16384];
  std::uint64_t at = aes_->processed();
  while (at < request.available) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof scratch, request.available - at));
    if (source_.ReadAt(request.data_offset + at, scratch, want) !=
        static_cast<std::int64_t>(want)) {
      result.fault = DecodeFault::kReadFailed;
      return result;
    }
    aes_->Authenticate(scratch, want);
    at += want;
  }
  std::uint8_t code[AesCipher::kCodeSize];
  if (!aes_code_present_ ||
      source_.ReadAt(request.data_offset + request.available, code, sizeof code) !=
          static_cast<std::int64_t>(sizeof code) ||
      !aes_->CodeMatches(code))
    result.fault = DecodeFault::kUnauthentic;
  return result;
}

bool Run::FinishBehind(std::size_t index, const Placement& place, const DecodeRequest& request,
                       std::unique_ptr<platform::PendingFile>& file,
                       std::shared_ptr<const platform::Descriptor> folder, std::string path) {
  if (request.declared_size > kFinishBehindUpTo || finisher_refused_ ||
      ++small_entries_ <= FileFinisher::kWrittenHereFirst)
    return false;
  if (!finisher_) {
    try {
      if (FileFinisher::WorthIt()) finisher_.emplace();
    } catch (const std::system_error&) {
      // No thread to be had: every file is written here.
    }
    if (!finisher_) {
      finisher_refused_ = true;
      return false;
    }
  }
  const CentralEntry& e = dir_.entries[index];
  FileFinisher::Job job;
  job.bytes.reserve(static_cast<std::size_t>(request.declared_size));
  MemorySink sink(job.bytes);
  const DecodeResult result = DecodeEntry(request, sink);
  if (result.fault == DecodeFault::kReadFailed) {
    // Nothing worth a file: settled here, as it would be for a file written here.
    file->Abandon();
    CollectAll();
    if (ReportOutcome(e, place, result, path, 0)) ++extracted_;
    return true;
  }
  Collect(kMaxUnfinished - 1);
  while (!unfinished_.empty() &&
         finisher_->bytes_unfinished() + job.bytes.size() > kMaxUnfinishedBytes)
    Collect(unfinished_.size() - 1);
  job.file = std::move(file);
  job.folder = std::move(folder);
  job.name = split_.file;
  job.dos_date_time = e.dos_date_time;
  unfinished_.push_back(Unfinished{index, place, result, std::move(path), {}});
  finisher_->Post(std::move(job));
  reporter_.HoldInto(&unfinished_.back().after);
  return true;
}

void Run::Collect(std::size_t left) {
  int error = 0;
  while (!unfinished_.empty() && finisher_->TakeOldest(unfinished_.size() > left, error)) {
    Unfinished done = std::move(unfinished_.front());
    unfinished_.pop_front();
    reporter_.HoldInto(nullptr);
    DecodeResult result = done.result;
    if (error != 0) result.fault = DecodeFault::kWriteFailed;
    if (ReportOutcome(dir_.entries[done.index], done.place, result, done.path, error)) ++extracted_;
    reporter_.SendHeld(done.after);
    if (!unfinished_.empty()) reporter_.HoldInto(&unfinished_.back().after);
  }
}

bool Run::Place(std::size_t index, Placement& place) {
  const CentralEntry& e = dir_.entries[index];
  // Local header: its name and extra lengths are used; sizes come from the directory, which the
  // header may confirm.
  const std::uint64_t limit = bounds_.limits[index];
  char header_bytes[zipformat::kLocalHeaderSize];
  zipformat::LocalHeader local;
  const bool header_ok =
      e.offset_valid && e.local_offset + zipformat::kLocalHeaderSize <= limit &&
      source_.ReadAt(e.local_offset, header_bytes, sizeof header_bytes) ==
          static_cast<std::int64_t>(sizeof header_bytes) &&
      zipformat::ParseLocalHeader(std::string_view(header_bytes, sizeof header_bytes), local);
  const std::uint64_t data_offset =
      e.local_offset + zipformat::kLocalHeaderSize + local.name_length + local.extra_length;
  bool own = header_ok && data_offset <= limit;
  if (own && bounds_.overlaps[index]) {
    // Several records start here: the header belongs to the first of them that bears its name.
    std::string name(local.name_length, '\0');
    own = source_.ReadAt(e.local_offset + zipformat::kLocalHeaderSize, name.data(), name.size()) ==
              static_cast<std::int64_t>(name.size()) &&
          name == e.name && claimed_starts_.insert(e.local_offset).second;
  }
  if (own) {
    place.data_offset = data_offset;
    place.available = std::min(e.compressed_size, limit - data_offset);
    place.cut_off = place.available < e.compressed_size;
    place.method = e.method;
    place.flags = e.flags;
    place.crc32 = e.crc32;
    place.declared_size = e.uncompressed_size;
    place.sizes_unknown = e.sizes_unknown;
    place.compressed_size = e.compressed_size;
    place.aes = e.aes;
    ConfirmSize(e, local, data_offset, place);
    return true;
  }
  // The record points at no header of its own: the entry is read from the local header that
  // bears its name, with what that header (or its data descriptor) says.
  const zipformat::RecoveredEntry* found = local_headers_.Claim(source_, dir_, e.name);
  if (found == nullptr) {
    if (bounds_.overlaps[index])
      Skip(kErrOverlap, messages::Overlap(e.name), e.name);
    else
      Skip(kErrLocalHeader, messages::BadLocalHeader(e.name, e.local_offset), e.name);
    return false;
  }
  ++relocated_;
  place.data_offset = found->data_offset;
  place.available = found->data_size;
  place.cut_off = found->cut_off;
  place.method = found->header.method;
  place.flags = found->header.flags;
  place.crc32 = found->sizes_known ? found->header.crc32 : e.crc32;
  place.declared_size = found->sizes_known ? found->header.uncompressed_size : e.uncompressed_size;
  place.sizes_unknown = e.sizes_unknown;
  place.compressed_size = found->sizes_known ? found->header.compressed_size : found->data_size;
  place.size_confirmed = e.ordinal < dir_.listed && found->sizes_known &&
                         found->header.uncompressed_size == e.uncompressed_size &&
                         found->header.crc32 == e.crc32;
  if (place.method == zipformat::kMethodAes && !zipformat::FindAesExtra(found->extra, place.aes))
    place.aes = e.aes;
  return true;
}

// Whether the local header repeats the directory's size and CRC; where the sizes follow the data,
// where the data descriptor that would repeat them lies (read only if the entry is resynchronised).
// An entry recovered from its local header has no second record.
void Run::ConfirmSize(const CentralEntry& e, const zipformat::LocalHeader& local,
                      std::uint64_t data_offset, Placement& place) {
  if (e.ordinal >= dir_.listed || e.uncompressed_size >= zipformat::kSaturated32 ||
      e.compressed_size >= zipformat::kSaturated32)
    return;
  if (local.flags & zipformat::kFlagDataDescriptor)
    place.descriptor_offset = data_offset + e.compressed_size;
  else
    place.size_confirmed = local.uncompressed_size == e.uncompressed_size && local.crc32 == e.crc32;
}

bool Run::ReportOutcome(const CentralEntry& e, const Placement& place, const DecodeResult& result,
                        std::string_view path, int write_error) {
  switch (result.fault) {
    case DecodeFault::kNone:
      if (!place.sizes_unknown && place.crc_stored && result.crc32 != place.crc32) {
        reporter_.Message(kErrCrc, messages::CrcMismatch(e.name, place.crc32, result.crc32));
      }
      return true;
    case DecodeFault::kUnauthentic:
      reporter_.Message(kErrCrc, messages::NotAuthentic(e.name));
      return true;
    case DecodeFault::kDamaged:
      if (result.mended) {
        reporter_.Message(
            kErrDamaged,
            messages::Mended(e.name, result.mended_bit / 8,
                             static_cast<unsigned>(result.mended_bit % 8), result.written));
        return true;
      }
      if (result.gaps == 0) {
        reporter_.Message(kErrDamaged, messages::Damaged(e.name, result.written));
        return true;
      }
      reporter_.Message(kErrDamaged,
                        messages::Resynchronised(e.name, result.gap_offset, result.skipped,
                                                 result.gaps, result.written));
      // The unknown stretches are marked in the content, so its CRC cannot match: said as for
      // any other entry, so that nobody takes the file for the original.
      if (!place.sizes_unknown && place.crc_stored && result.crc32 != place.crc32)
        reporter_.Message(kErrCrc, messages::CrcMismatch(e.name, place.crc32, result.crc32));
      return true;
    case DecodeFault::kCutOff:
      reporter_.Message(kErrCutOff, messages::CutOff(e.name, result.written));
      return true;
    case DecodeFault::kTooLarge:
      reporter_.Message(kErrTooLarge, messages::TooLarge(e.name, place.declared_size));
      return true;
    case DecodeFault::kShort:
      if (place.sizes_unknown) return true;  // the bound was a guess, not a declared size
      reporter_.Message(kErrSizeShort,
                        messages::SizeShort(e.name, place.declared_size, result.written));
      return true;
    case DecodeFault::kReadFailed:
      reporter_.Message(kErrArchiveOpen,
                        messages::CannotOpenArchive(settings_.archive_name, "read error"));
      return false;
    case DecodeFault::kWriteFailed:
      reporter_.Message(kErrWrite,
                        messages::WriteFailed(path, platform::SystemErrorText(write_error)));
      return false;
  }
  return false;
}

}  // namespace

std::int32_t RunExtraction(const ByteSource& source, const RunSettings& settings,
                           Reporter& reporter) {
  Run run(source, settings, reporter);
  return run.Execute();
}

std::int32_t TestArchiveInMemory(std::string_view bytes, const RunSettings& settings,
                                 Reporter& reporter) {
  MemorySource source(bytes);
  RunSettings test_settings = settings;
  test_settings.test = true;
  return RunExtraction(source, test_settings, reporter);
}

}  // namespace unz
