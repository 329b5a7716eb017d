// TZipArchive's construction, its read-only properties and the listing run on every assignment
// of the archive name.
#include "archive/zip_archive.h"

#include <new>

#include "archive/archive_impl.h"
#include "archive/messages.h"
#include "archive/recovery.h"
#include "platform/file_io.h"
#include "platform/path.h"

namespace archive {

namespace {

bool IsFixedKind(platform::DriveType type) {
  return type == platform::DriveType::kFixed || type == platform::DriveType::kRemote ||
         type == platform::DriveType::kRamDisk;
}

}  // namespace

TZipArchive::TZipArchive(platform::IConsole& console, platform::IDialogs& dialogs,
                         platform::IFileSystem& files)
    : impl_(std::make_unique<Impl>(*this, console, dialogs, files)) {}

TZipArchive::~TZipArchive() {
  impl_->unz.ReleaseAll();
  impl_->zip.ReleaseAll();
}

void TZipArchive::SetZipFileName(std::string_view path) {
  impl_->zip_file_name = std::string(path);
  impl_->List();
}

void TZipArchive::SetZipFileName_VerboseList(std::string_view path) { SetZipFileName(path); }

const std::string& TZipArchive::ZipFileName() const { return impl_->zip_file_name; }
int TZipArchive::Count() const { return static_cast<int>(impl_->listing.entries.size()); }
const ZipDirEntries& TZipArchive::DirEntries() const { return impl_->listing.entries; }
std::uint64_t TZipArchive::ArchiveSize() const { return impl_->listing.archive_size; }
const std::string& TZipArchive::ZipComment() const { return impl_->listing.zip_comment; }
int TZipArchive::ErrCode() const { return impl_->err_code; }
int TZipArchive::RecoveredCount() const { return static_cast<int>(impl_->recovered); }
const std::string& TZipArchive::Message() const { return impl_->message; }

void TZipArchive::Extract() { impl_->Extract(); }

void TZipArchive::DiscardJoinedCopy() { impl_->joined_copy.reset(); }

void TZipArchive::Impl::ClearListing() {
  joined_copy.reset();
  listing = ListingState();
  end_record = EndRecord();
  multi_disk = false;
  err_code = 0;
  recovered = 0;
}

void TZipArchive::Impl::List() {
  ClearListing();
  if (owner.OnEntryListed) listing.on_listed = &owner.OnEntryListed;
  const std::string path = zip_file_name;
  if (path.empty() || !files.FileExists(path)) return;
  const std::string full = platform::MakeAbsolute(path, files.CurrentFolder());
  fixed_drive = IsFixedKind(files.GetDriveType(platform::DrivePart(full)));

  const NoticeFn notice = [this](int number) { ReportNotice(number); };
  try {
    platform::InputFile file;
    if (!file.Open(path)) throw ZipError(kMsgInputMissing);
    FileSource source(file);
    end_record = FindEndRecord(source, path, listing, notice);
    if (end_record.directory_disk != end_record.this_disk) {
      // The directory starts on an earlier disk: it is read from there on.
      multi_disk = true;
      ListSpannedDirectory(full, end_record);
    } else {
      // On the last disk, the directory is read from it alone, whatever parts lie beside it.
      multi_disk = HasNumberedParts(path, end_record);
      ListSingleFile(source, end_record, owner.UseDirOnlyEntries, listing, notice);
      // An end record with no directory at all, yet bytes before it: the entries it forgot are
      // found by their local headers.
      if (listing.entries.empty() && !multi_disk && end_record.offset > 0) {
        file.Close();
        RecoverEntries(path, true);
      }
    }
    if (multi_disk) listing.archive_size = JoinedSize(full, end_record);
  } catch (const ZipError& error) {
    ReportError(error);
    // The directory is lost or broken off: what the local headers still describe is listed too.
    if (!multi_disk && IsDirectoryLoss(error.number()))
      RecoverEntries(path, error.number() != kMsgNotAZip && error.number() != kMsgFirstDisk &&
                               error.number() != kMsgNthDisk && error.number() != kMsgFirstFile);
  } catch (const std::bad_alloc&) {
    ReportNotice(kMsgOutOfMemory);
  } catch (const std::exception& error) {
    ReportNotice(kMsgUnknownListError, error.what());
  }
}

void TZipArchive::Impl::RecoverEntries(const std::string& path, bool directory_found) {
  try {
    platform::InputFile file;
    if (!file.Open(path)) return;
    FileSource source(file);
    if (listing.archive_size == 0) listing.archive_size = source.Size();
    const std::int64_t delta = static_cast<std::int64_t>(listing.directory_offset) -
                               static_cast<std::int64_t>(end_record.directory_offset);
    recovered = RecoverFromLocalHeaders(source, directory_found, directory_found ? delta : 0,
                                        owner.UseDirOnlyEntries, listing);
    if (recovered > 0)
      ReportNoticeText(FormatMessage(kMsgRecoveredEntries, {static_cast<long long>(recovered)}));
  } catch (const std::bad_alloc&) {
    ReportNotice(kMsgOutOfMemory);
  }
}

}  // namespace archive
