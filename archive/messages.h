// The archive component's message table: every number it reports and its exact text, and the
// formatting of a message with its arguments.
#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace archive {

// Message numbers, named after what they report.
enum MessageId : int {
  kMsgFatalZipDll = 10101,
  kMsgNoZipFile = 10102,
  kMsgOutOfMemory = 10103,
  kMsgSeekReadingArchive = 10201,
  kMsgUnknownListError = 10202,
  kMsgStructureWarning = 10203,
  kMsgGarbageWarning = 10204,
  kMsgRecoveredEntries = 10205,
  kMsgFatalUnzDll = 10501,
  kMsgUnattendedExtract = 10502,
  kMsgExtractDirMissing = 10504,
  kMsgJoinedCopyFailed = 10505,
  kMsgLoadFailed = 10650,
  kMsgLibraryTooOld = 10651,
  kMsgInputMissing = 11001,
  kMsgCannotOpen = 11002,
  kMsgInvalidDrive = 11003,
  kMsgDriveUndefined = 11004,
  kMsgSeekInput = 11008,
  kMsgEndRecordRead = 11011,
  kMsgCentralHeaderRead = 11013,
  kMsgCentralSignature = 11015,
  kMsgCentralNameRead = 11017,
  kMsgCommentRead = 11022,
  kMsgUnattendedSpanning = 11025,
  kMsgNotAZip = 11036,
  kMsgFirstDisk = 11037,
  kMsgNthDisk = 11038,
  kMsgFirstFile = 11045,
};

// Texts of the disk prompt, which carries no number.
inline constexpr std::string_view kDiskPromptOf = "Please insert disk volume %.1d of %.1d";
inline constexpr std::string_view kDiskPrompt = "Please insert disk volume %.1d";
inline constexpr std::string_view kDiskPromptLast = "Please insert last disk";
inline constexpr std::string_view kDiskPromptDrive = "\nin drive: %s";

// Shown instead of a text when a number is missing from the table; the number follows.
inline constexpr std::string_view kMissingMessage =
    "The message table is probably not linked to the executable\nMissing String ID is: ";

// Text of one message number; empty when the number is not in the table.
std::string_view MessageText(int number);

// One row of the table, for tests and for the report of what the component can say.
struct MessageRow {
  int number;
  std::string_view text;
};
const std::vector<MessageRow>& MessageTable();

using MessageArg = std::variant<std::string, long long>;

// Replaces %s, %d and %.1d in order by the arguments ("%%" gives "%"). Missing arguments give
// empty text; surplus ones are ignored.
std::string FormatText(std::string_view format, const std::vector<MessageArg>& args);

// The message of `number` formatted with `args`, or the missing-number text.
std::string FormatMessage(int number, const std::vector<MessageArg>& args = {});

}  // namespace archive
