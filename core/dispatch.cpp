// Opening an archive and the dispatch of a document (docsalv) or an archive (barezip).
#include "core/frm_main.h"
#include "platform/path.h"
#include "platform/text.h"

namespace core {

void TfrmMain::SetZipFile(std::string_view path, bool verbose_list) {
  ZipFName = std::string(path);
  ++component_calls_;
  if (verbose_list)
    ZipArchive1.SetZipFileName_VerboseList(path);
  else
    ZipArchive1.SetZipFileName(path);
  --component_calls_;
  ZipArchive1.Password.clear();
  // A failure, such as for a bare file name, is ignored.
  services_.files.SetCurrentFolder(platform::FolderPartOf(path));
  CloseArchiveIfRequested();
}

// The message handler asks for the archive to be closed while the component is still inside its
// own operation; the close is carried out once that operation has returned.
void TfrmMain::CloseArchiveIfRequested() {
  if (!close_requested_) return;
  close_requested_ = false;
  // Entries recovered from local headers keep the archive open although it was reported invalid.
  if (ZipArchive1.RecoveredCount() > 0) return;
  ZipFName.clear();
  ++component_calls_;
  ZipArchive1.SetZipFileName("");
  --component_calls_;
  ZipArchive1.Password.clear();
}

void TfrmMain::PopUp_ErrorMessage(std::string_view heading) {
  std::string text(heading);
  text.append("\r\n").append(state_.ExtractErrorLog);
  services_.console.Write(text);
}

void TfrmMain::WhatCompressionFile_WillBe_DirectlyExtracted(std::string_view path) {
  if (deliverable_ == Deliverable::kDocsalv)
    DocsalvDispatch(path);
  else
    BarezipDispatch(path);
}

void TfrmMain::DocsalvDispatch(std::string_view path) {
  const std::string ext = platform::LowerCase(platform::ExtractFileExt(path));
  if (ext != ".docx" && ext != ".xlsx" && ext != ".pptx") return;
  // A relative path is made absolute before anything changes the current folder, so the parts
  // land beside the document wherever the program was started from.
  const std::string full = platform::MakeAbsolute(path, services_.files.CurrentFolder());
  SetZipFile(full, false);
  std::string dir =
      platform::FolderPartOf(path).empty() ? std::string() : platform::FolderPartOf(full);
  // A bare file name sends the parts to the program's own folder.
  if (dir.empty()) dir = platform::FolderPartOf(state_.ProgramDir + "x");
  state_.TargetDir = dir;
  BeforeExtracting(state_.TargetDir, true, true, false);
}

void TfrmMain::BarezipDispatch(std::string_view path) {
  // The specifications are matched as the directory is read, which spares the selection a
  // second pass over a directory of many entries.
  listed_selection_.reset();
  if (state_.SpecsGiven) {
    listed_selection_.emplace(state_.SpecifiedFileList);
    ZipArchive1.OnEntryListed = [this](std::string_view name) {
      listed_selection_->Consider(name);
    };
  }
  SetZipFile(path, false);
  ZipArchive1.OnEntryListed = nullptr;
  if (!state_.LocationGiven) state_.TargetDir = platform::FolderPartOf(path);
  BeforeExtracting(state_.TargetDir, true, true, !state_.SpecsGiven);
}

}  // namespace core
