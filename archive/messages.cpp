// The archive component's message table and its formatter.
#include "archive/messages.h"

#include <algorithm>

namespace archive {

// Turns a message number and its arguments into finished text. FormatMessage looks the number up
// through MessageText, which scans the table built here, and hands the text to FormatText for
// substitution. An empty text is the sign of an unlisted number, so a row with empty text would be
// reported as missing too. The table is built on the first call and stays constant, and its views
// point at string literals, so texts handed out remain valid.
const std::vector<MessageRow>& MessageTable() {
  static const std::vector<MessageRow> table = {
      {kMsgFatalZipDll, "Fatal Error in ZipEngine.DLL: abort exception"},
      {kMsgNoZipFile, "Error - no zip file specified!"},
      {kMsgOutOfMemory, "Requested memory not available"},
      {kMsgSeekReadingArchive, "Seek error reading Zip archive!"},
      {kMsgUnknownListError, "Unknown error in List() function\n"},
      {kMsgRecoveredEntries, "Entries recovered from local headers: %d"},
      {kMsgStructureWarning, "Warning - Error in zip structure!"},
      {kMsgGarbageWarning, "Warning - Garbage at the end of the zipfile!"},
      {kMsgFatalUnzDll, "Fatal Error in UnzEngine.DLL: abort exception"},
      {kMsgUnattendedExtract, "Warning - Unattended Extract: possible not all files extracted"},
      {kMsgExtractDirMissing, "Extract directory '%s' must exist"},
      {kMsgJoinedCopyFailed, "Cannot make the joined copy of the multi-disk set in %s: %s"},
      {kMsgLoadFailed, "Failed to load %s"},
      {kMsgLibraryTooOld, "Unable to load %s - It is old or corrupt"},
      {kMsgInputMissing, "Input file does not exist"},
      {kMsgCannotOpen, "Zip file could not be opened"},
      {kMsgInvalidDrive, "Not a valid drive: %s"},
      {kMsgDriveUndefined, "Drive %s is NOT defined"},
      {kMsgSeekInput, "Seek error in input file"},
      {kMsgEndRecordRead, "Error while reading the End Of Central Directory"},
      {kMsgCentralHeaderRead, "Error while reading a central header"},
      {kMsgCentralSignature, "A central header signature is wrong"},
      {kMsgCentralNameRead, "Error while reading a central file name"},
      {kMsgCommentRead, "Error while reading a file comment"},
      {kMsgUnattendedSpanning, "Unattended disk spanning not implemented"},
      {kMsgNotAZip, "This archive is not a valid Zip archive"},
      {kMsgFirstDisk,
       "This is the first disk in a backup set,\nplease insert the last disk of this set"},
      {kMsgNthDisk,
       "This is the %dth disk in a backup set,\nplease insert the last disk of this set"},
      {kMsgFirstFile,
       "This is the first file in a backup set,\nplease choose the last file of this set"},
  };
  return table;
}

std::string_view MessageText(int number) {
  const auto& table = MessageTable();
  // A linear search, so rows may stand in any order; if a number appeared twice, the first row
  // would win.
  auto it = std::find_if(table.begin(), table.end(),
                         [number](const MessageRow& row) { return row.number == number; });
  return it == table.end() ? std::string_view() : it->text;
}

std::string FormatText(std::string_view format, const std::vector<MessageArg>& args) {
  std::string out;
  out.reserve(format.size() + 32);
  std::size_t next_arg = 0;
  // Hands out the arguments left to right; once they run out it gives null and the placeholder
  // leaves no text.
  auto take = [&]() -> const MessageArg* {
    return next_arg < args.size() ? &args[next_arg++] : nullptr;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A '%' as the last character is copied as it is; this test also guarantees that rest[0] below
    // exists.
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    std::string_view rest = format.substr(i + 1);
    if (rest[0] == '%') {
      out.push_back('%');
      ++i;
    } else if (rest[0] == 's' || rest[0] == 'd' || rest.substr(0, 3) == ".1d") {
      // Skips the placeholder even when no argument is left: 1 for "%s" or "%d", 3 for "%.1d", and
      // the loop's own ++i steps over the '%'.
      i += rest[0] == '.' ? 3 : 1;
      if (const MessageArg* arg = take()) {
        // The argument's type decides the output, not the letter: a string given for %d is
        // inserted whole.
        if (const auto* text = std::get_if<std::string>(arg)) {
          out += *text;
        } else {
          out += std::to_string(std::get<long long>(*arg));
        }
      }
    } else {
      // For an unknown placeholder only the '%' is copied here; the next pass copies what follows,
      // so "%x" comes out unchanged.
      out.push_back(c);
    }
  }
  return out;
}

std::string FormatMessage(int number, const std::vector<MessageArg>& args) {
  std::string_view text = MessageText(number);
  if (text.empty()) return std::string(kMissingMessage) + std::to_string(number);
  return FormatText(text, args);
}

}  // namespace archive
