// The state that both programs share across the controller and the converters, with the names
// the rest of the system knows it by. One instance, owned by the controller.
#pragma once
#include <string>
#include <vector>

namespace core {

using TStringList = std::vector<std::string>;

struct GlobalState {
  std::string TargetDir;              // folder that receives extracted entries
  std::string ProgramDir;             // program folder, trailing delimiter
  std::string WindowsDir;             // temporary-folder root, trailing delimiter
  std::string ZipTempIs = "WinTemp";  // "WinTemp", "Current" or "Target"
  std::string ExtractErrorLog;        // messages of the current extraction run, each ending "\r\n"

  // docsalv
  TStringList SheetNameList;
  TStringList SlideEntryList;
  TStringList WorksheetEntryList;
  TStringList ColumnLetterList;
  // The fixed parts as the selection asked for them: their stored names when the archive lists
  // them in another letter case.
  std::string WordDocumentEntry;
  std::string SharedStringsEntry;
  std::string WorkbookEntry;
  bool OfficePartsExtracted = false;

  // barezip
  std::string ArchivePath;
  bool LocationGiven = false;
  bool SpecsGiven = false;
  TStringList SpecifiedFileList;
};

}  // namespace core
