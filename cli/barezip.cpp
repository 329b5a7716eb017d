// barezip: extracts all or chosen entries of a zip archive below the archive's folder or a given
// location. Reads "File" ["Location"] ["Specified Files"] and hands the work to the controller.
#include <string>
#include <string_view>

#include "core/frm_main.h"
#include "platform/path.h"
#include "platform/program_main.h"

namespace {

// RunBarezip writes these pieces one after another when no argument is given, so their order here
// is the order on screen. The pieces carry their own line breaks, and the examples use the path
// style of the platform built for.
constexpr std::string_view kUsageTexts[] = {
    "          barezip unzipper\r\n",
    "Copyright (C) 2008-2026 Quenor, https://quenor.example/\r\n",
    "barezip 1.0.5, freeware, made for the readers of salvage.example.\r\n\r\n",
    "Usage: barezip \"File\" [\"Location\"] [\"Specified Files\"]\r\n\r\n",
    "\r\n",
    "Example 1:\r\n",
    "             barezip \"xxx.zip\" \"temp\"   \r\n",
    "This will extract all files to \"temp\" folder under directory where the archive is\r\n",
    "\r\n",
    "Example 2:\r\n",
#ifdef _WIN32
    "             barezip \"c:\\temp\\abc.zip\" \"readme.txt\" \"word\\document.xml\"   \r\n",
#else
    "             barezip \"/home/user/abc.zip\" \"readme.txt\" \"word/document.xml\"   \r\n",
#endif
    "This will extract all \"readme.txt\" files, \"document.xml\" will be extracted when found in "
    "folder \"word\" in contents of archive. Those files save to directory where the archive "
    "is.\r\n",
    "\r\n",
    "Example 3:\r\n",
#ifdef _WIN32
    "             barezip xxx.docx TemFolder document.xml *.gif word\\   \r\n",
    "This will extract all \"document.xml\" files and filenames with extension \"gif\". All files "
    "under folder \"word\\\" will be extracted too. Those files save to \"TemFolder\" under "
    "directory where the archive is.\r\n",
#else
    "             barezip xxx.docx TemFolder document.xml *.gif word/   \r\n",
    "This will extract all \"document.xml\" files and filenames with extension \"gif\". All files "
    "under folder \"word/\" will be extracted too. Those files save to \"TemFolder\" under "
    "directory where the archive is.\r\n",
#endif
};

// Finds the archive: a path with a folder part as given (made absolute), else below the program's
// folder.
bool FileCheck(core::TfrmMain& main, const std::string& arg) {
  core::GlobalState& state = main.state();
  platform::IFileSystem& files = main.services().files;
  // When neither place below has the file, this raw argument stays behind; RunBarezip then returns
  // before using it.
  state.ArchivePath = arg;
  // A bare name such as abc.zip has an empty folder part, so it is not taken from the current
  // folder even if it exists there.
  if (files.FileExists(arg) && !platform::ExtractFilePath(arg).empty()) {
    state.ArchivePath = platform::MakeAbsolute(arg, files.CurrentFolder());
    return true;
  }
  // Plain joining: ProgramDir has to end in a delimiter. A path with a folder part that was not
  // found as given is tried here too.
  if (files.FileExists(state.ProgramDir + arg)) {
    state.ArchivePath = state.ProgramDir + arg;
    return true;
  }
  return false;
}

// Needs ArchivePath settled by FileCheck, because a location without a drive part is placed below
// the archive's folder: temp beside /data/abc.zip becomes /data/temp. False means the reason was
// already written to the console.
bool LocationStep(core::TfrmMain& main, const std::string& location) {
  core::GlobalState& state = main.state();
  platform::Services& services = main.services();
  if (location.empty()) {
    services.console.Write("Err: Specified location is empty string input.");
    return false;
  }
  const std::string drive = platform::DrivePart(location);
  // The drive's type would matter only to keep a leading delimiter of a relative location, and a
  // relative path never begins with one here: it is not asked for.
  std::string folder = !drive.empty()
                           ? platform::IncludeTrailingDelimiter(location)
                           : std::string(platform::ExtractFilePath(state.ArchivePath)) + location;
  if (!services.files.FolderExists(folder) && !services.files.CreateFolders(folder)) {
    services.console.Write("Err: Failing to create directory \" " + folder +
                           " \". Please check that it is valid path if using specified location.");
    return false;
  }
  // Set only once the folder exists, so a failed step leaves the target settings as they were.
  state.TargetDir = folder;
  state.LocationGiven = true;
  return true;
}

void RunBarezip(int argc, char** argv, platform::Services& services) {
  core::TfrmMain main(core::Deliverable::kBarezip, services);
  core::GlobalState& state = main.state();
  const int n = argc - 1;
  if (n == 0) {
    for (std::string_view text : kUsageTexts) services.console.Write(text);
    services.console.Flush();
    services.system.Sleep(1000);
    return;
  }
  // Arguments count by position: the archive has to be resolved in the first turn, since the
  // second may build the location from its path.
  for (int i = 1; i <= n; ++i) {
    main.lblExtractParaStr = argv[i];
    const std::string arg = main.lblExtractParaStr;
    if (i == 1) {
      if (!FileCheck(main, arg)) {
        services.console.Write("Err: The file not found.");
        return;
      }
    } else if (i == 2 && platform::ExtractFileExt(arg).empty()) {
      // Only the extension tells a location from a file name: temp lands here, readme.txt becomes
      // a specification, and so does a folder named out.d. An empty second argument also comes
      // here and is refused.
      if (!LocationStep(main, arg)) return;
    } else {
      // A name without an extension can be a specification only from the third argument on.
      state.SpecifiedFileList.push_back(arg);
    }
  }
  state.SpecsGiven = !state.SpecifiedFileList.empty();
  main.WhatCompressionFile_WillBe_DirectlyExtracted(state.ArchivePath);
}

}  // namespace

int main(int argc, char** argv) { return platform::RunProgramMain(RunBarezip, argc, argv); }
