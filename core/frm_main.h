// TfrmMain: the controller both programs create first. It owns the archive component and the
// shared state, performs start-up, opens archives, chooses entries and runs extractions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_archive.h"
#include "core/global_state.h"
#include "core/spec_selection.h"
#include "platform/file_lock.h"
#include "platform/platform.h"

namespace core {

enum class Deliverable { kDocsalv, kBarezip };

inline constexpr std::string_view kSettingsKey = "SOFTWARE\\Quenor\\Orvane v3.1";

class TfrmMain {
 public:
  // Creating the controller runs its start-up (FormCreate).
  TfrmMain(Deliverable deliverable, platform::Services& services);
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  // Registry access.
  void ReadIniFromReg(std::string_view key, std::string_view name, std::string& value);
  void ReadRegLocalMachine(std::string_view key, std::string_view name, std::string& value);
  void WriteRegLocalMachine(std::string_view key, std::string_view name, std::string_view value);
  void UserID(std::string& name);
  void Set_ZipTempIs(std::string_view value);

  // Opening and dispatch.
  void WhatCompressionFile_WillBe_DirectlyExtracted(std::string_view path);
  void SetZipFile(std::string_view path, bool verbose_list);
  void PopUp_ErrorMessage(std::string_view heading);

  // Entry selection and extraction run.
  void BeforeExtracting(std::string_view target_dir, bool with_dirs, bool overwrite,
                        bool all_entries);
  void StartUnzip(bool show_list, std::string_view archive_name, std::string_view extract_dir,
                  const TStringList* list, bool use_list);
  std::uint64_t FreeDiskSpace(std::string_view drive, bool& known);
  bool CheckDriveSpace(std::string_view drive);

  // Events of the archive component.
  void ZipArchive1Message(int err_code, const std::string& message);
  void ZipArchive1Progress(archive::ProgressType progr_type, const std::string& filename,
                           std::uint32_t file_size);
  void ZipArchive1ItemProgress(const std::string& item, std::uint32_t total_size, int per_cent);
  void ZipArchive1PasswordError(bool is_zip_action, std::string& new_password,
                                const std::string& for_file, std::uint32_t& repeat_count,
                                archive::PasswordButton& action);

  GlobalState& state() { return state_; }
  platform::Services& services() { return services_; }
  Deliverable deliverable() const { return deliverable_; }
  bool TerminateRequested() const { return terminate_requested_; }

  archive::TZipArchive ZipArchive1;
  std::string ZipFName;
  std::string lblExtractParaStr = "lblExtractParaStr";
  int RadioExtractWithDir = 1;
  int RadioOverwrite = 1;
  int RadioVerboseOpt = 1;
  bool mnuTerminate = false;
  // Progress counters (never shown).
  struct Gauge {
    std::uint64_t min = 0, max = 0, progress = 0;
    bool visible = false;
  };
  Gauge Gauge1, Gauge2;
  std::vector<std::string> memOutput;  // every component message, one line each

 private:
  void FormCreate();
  void LoadSettings();
  void RecordInstallingUser();
  void CloseArchiveIfRequested();
  void DocsalvDispatch(std::string_view path);
  void BarezipDispatch(std::string_view path);
  void SelectOfficeEntries();
  void SelectSpecifiedEntries();
  bool DeleteStaleCopies(const TStringList& names, bool workbook);

  Deliverable deliverable_;
  platform::Services& services_;
  GlobalState state_;
  bool terminate_requested_ = false;
  bool close_requested_ = false;
  int component_calls_ = 0;  // depth of calls into the archive component
  // The barezip selection, matched while the archive was listed.
  std::optional<SpecSelection> listed_selection_;
  // Held on the archive from the selection until the controller ends, so that the program
  // block's conversion of the extracted parts is covered too.
  platform::FileLock document_lock_;
};

}  // namespace core
