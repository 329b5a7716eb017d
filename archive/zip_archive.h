// TZipArchive: the archive component. It lists an archive's central directory, loads the engine
// libraries, hands extractions to the unzip engine and turns its callbacks into events, and
// reports its own messages on the console and through OnMessage.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/dir_entries.h"
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"

namespace archive {

// Progress kinds, in this order.
enum class ProgressType {
  NewFile,
  ProgressUpdate,
  EndOfBatch,
  TotalFiles2Process,
  TotalSize2Process,
  NewExtra,
  ExtraUpdate
};

enum class PasswordButton { pwbOk, pwbCancel, pwbCancelAll, pwbAbort };

// Extraction option bits.
enum ExtrOption : unsigned {
  ExtrDirNames = 1,
  ExtrOverWrite = 2,
  ExtrFreshen = 4,
  ExtrUpdate = 8,
  ExtrTest = 16,
  ExtrForceDirs = 32
};

using MessageEvent = std::function<void(int ErrCode, const std::string& Message)>;
using ProgressEvent = std::function<void(ProgressType ProgrType, const std::string& Filename,
                                         std::uint32_t FileSize)>;
using ItemProgressEvent =
    std::function<void(const std::string& Item, std::uint32_t TotalSize, int PerCent)>;
// An entry as the listing adds it: its FileName, in listing order.
using EntryListedEvent = std::function<void(std::string_view FileName)>;
using PasswordErrorEvent =
    std::function<void(bool IsZipAction, std::string& NewPassword, const std::string& ForFile,
                       std::uint32_t& RepeatCount, PasswordButton& Action)>;

class TZipArchive {
 public:
  TZipArchive(platform::IConsole& console, platform::IDialogs& dialogs,
              platform::IFileSystem& files);
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  // Assigning the archive name lists the archive at once; an empty name closes it.
  void SetZipFileName(std::string_view path);
  void SetZipFileName_VerboseList(std::string_view path);
  const std::string& ZipFileName() const;

  int Count() const;
  const ZipDirEntries& DirEntries() const;
  std::uint64_t ArchiveSize() const;
  const std::string& ZipComment() const;
  int ErrCode() const;  // last error number
  // Entries of the listing found through their local headers because the directory was lost.
  int RecoveredCount() const;
  const std::string& Message() const;  // last message

  // Explicit library loads (start-up): zip engine first, then unzip engine. A library that is
  // missing or too old is reported through the message routes; nothing is thrown.
  void Load_Zip_Dll();
  void Load_Unz_Dll();
  void Unload_Zip_Dll();
  void Unload_Unz_Dll();
  int UnzVers() const;  // 0 when not loaded
  int ZipVers() const;

  // Runs one extraction with the current settings; returns when the engine is done.
  void Extract();
  // Removes the joined copy of a multi-disk set that the extractions of a run read; the next
  // extraction joins the set again.
  void DiscardJoinedCopy();

  // Settings.
  std::string Password;
  std::uint32_t PasswordReqCount = 1;
  bool Verbose = false;
  bool Trace = false;
  bool Unattended = false;
  std::string TempDir;
  std::string ExtrBaseDir;
  unsigned ExtrOptions = 0;
  std::vector<std::string> FSpecArgs;
  bool UseDirOnlyEntries = false;
  int AddCompLevel = 9;
  unsigned AddOptions = 0;
  std::string LibraryDirectory;  // a value beginning with "." is relative to the program folder
  std::string ProgramDir;        // the program folder, for LibraryDirectory values beginning "."

  // Events.
  MessageEvent OnMessage;
  ProgressEvent OnProgress;
  ItemProgressEvent OnItemProgress;
  PasswordErrorEvent OnPasswordError;
  // Lets a caller look at each name while the directory is being read, so that a selection
  // over a large archive needs no second pass over its directory.
  EntryListedEvent OnEntryListed;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archive
