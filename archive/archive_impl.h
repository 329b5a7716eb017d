// The inside of TZipArchive: its state and the operations its files share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/engine_library.h"
#include "archive/listing.h"
#include "archive/zip_archive.h"
#include "archive/zip_error.h"
#include "engine/include/unzengine.h"
#include "platform/file_io.h"
#include "platform/pending_file.h"

namespace archive {

#ifdef _WIN32
inline constexpr std::string_view kUnzLibraryFile = "UNZENGINE.DLL";
inline constexpr std::string_view kZipLibraryFile = "ZIPENGINE.DLL";
#else
inline constexpr std::string_view kUnzLibraryFile = "libunzengine.so";
inline constexpr std::string_view kZipLibraryFile = "libzipengine.so";
#endif
inline constexpr int kUnzOperationVersion = 172;
inline constexpr int kZipOperationVersion = 173;
inline constexpr std::size_t kMaxPasswordLength = 80;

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
  // Opens the parts from disk `first_disk` to the last, asking for a missing one where the drive
  // allows; throws ZipError.
  std::vector<platform::InputFile> OpenParts(std::string_view path, const EndRecord& end,
                                             int first_disk);
  // Lists a directory that starts on an earlier disk, reading from that disk on.
  void ListSpannedDirectory(std::string_view path, const EndRecord& end);
  // The size of the set's parts as one archive.
  std::uint64_t JoinedSize(std::string_view path, const EndRecord& end) const;
  // Joins the parts into one temporary file in TempDir, kept in `joined_copy`; throws ZipError.
  void JoinParts(std::string_view path, const EndRecord& end);
  // The joined copy the engine reads, made by the first extraction of a run and kept for its
  // later batches.
  std::unique_ptr<platform::PendingFile> joined_copy;

  // Extraction (extract.cpp) and the engine's callbacks (engine_callbacks.cpp).
  void Extract();
  void RunEngine(const std::string& archive_path);
  static int EngineCallback(UnzCallbackRecord* record);
  int HandleCallback(UnzCallbackRecord& record);
};

}  // namespace archive
