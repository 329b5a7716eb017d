// The inside of TZipArchive: its state and the operations its files share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/engine_library.h"
#include "archive/listing.h"
#include "archive/zip_archive.h"
#include "archive/zip_error.h"
#include "unzengine.h"

namespace archive {

inline constexpr std::string_view kUnzLibraryFile = "libunzengine.so";
inline constexpr std::string_view kZipLibraryFile = "libzipengine.so";
inline constexpr int kUnzOperationVersion = 172;
inline constexpr int kZipOperationVersion = 173;
inline constexpr std::size_t kMaxPasswordLength = 80;

// Removes a temporary file when it goes out of scope.
class TempFileGuard {
 public:
  TempFileGuard(platform::IFileSystem& files, std::string path)
      : files_(files), path_(std::move(path)) {}
  ~TempFileGuard() {
    if (!path_.empty()) files_.DeleteFile(path_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void Release() { path_.clear(); }

 private:
  platform::IFileSystem& files_;
  std::string path_;
};

struct TZipArchive::Impl {
  Impl(TZipArchive& owner_in, platform::IConsole& console_in, platform::IDialogs& dialogs_in,
       platform::IFileSystem& files_in)
      : owner(owner_in), console(console_in), dialogs(dialogs_in), files(files_in) {}

  TZipArchive& owner;
  platform::IConsole& console;
  platform::IDialogs& dialogs;
  platform::IFileSystem& files;

  std::string zip_file_name;
  ListingState listing;
  EndRecord end_record;     // of the archive file itself, for joining a multi-disk set
  bool multi_disk = false;  // numbered parts beside the archive were joined for the listing
  bool fixed_drive = true;
  int err_code = 0;
  std::string message;

  EngineLibrary unz{std::string(kUnzLibraryFile), "GetUnzEngineVersion", kUnzOperationVersion};
  EngineLibrary zip{std::string(kZipLibraryFile), "GetZipEngineVersion", kZipOperationVersion};

  bool extracting = false;
  // Callback state of one extraction.
  bool handler_failed = false;
  std::string handler_failure;
  std::uint64_t item_counter = 0;
  std::uint64_t total_counter = 0;

  // Reporting (reporting.cpp).
  void ReportError(const ZipError& error);
  void ReportNotice(int number, std::string_view appended = {});
  void ReportNoticeText(const std::string& text);
  void ReportEngineMessage(int code, const std::string& text);

  // Listing (zip_archive.cpp).
  void List();
  void ClearListing();
  void RecoverEntries(const std::string& path, bool directory_found);
  std::size_t recovered = 0;  // entries of the listing found through local headers

  // Library loading (engine_library.cpp).
  std::string LibraryPath(std::string_view file_name) const;
  void LoadExplicit(EngineLibrary& library);

  // Multi-disk sets (multi_disk.cpp).
  // True when the numbered parts of the archive exist beside it.
  bool HasNumberedParts(std::string_view path, const EndRecord& end) const;
  // Joins the parts and the archive into one temporary file and returns its path; throws ZipError.
  std::string JoinParts(std::string_view path, const EndRecord& end);

  // Extraction (extract.cpp) and the engine's callbacks (engine_callbacks.cpp).
  void Extract();
  void RunEngine(const std::string& archive_path);
  static int EngineCallback(UnzCallbackRecord* record);
  int HandleCallback(UnzCallbackRecord& record);
};

}  // namespace archive
