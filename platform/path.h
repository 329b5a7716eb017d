// Path helpers: the only place that knows the native path delimiter.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/byte_scan.h"

namespace platform {

#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr char kPathDelimiter = '/';
#endif

bool IsPathDelimiter(char c);
// Where the folder part of a path ends: its last delimiter, or on Windows its last delimiter or
// drive colon; npos when there is none.
inline std::size_t LastFolderEnd(std::string_view path) {
  const std::size_t pos = FindLastByte(path, kPathDelimiter);
#ifdef _WIN32
  const std::size_t colon = FindLastByte(path, ':');
  if (colon != std::string_view::npos && (pos == std::string_view::npos || colon > pos))
    return colon;
#endif
  return pos;
}
// Text up to and including the last delimiter; empty when there is none. Inline, as selections
// run it on every entry name of a listing.
inline std::string_view ExtractFilePath(std::string_view path) {
  const std::size_t pos = LastFolderEnd(path);
  return pos == std::string_view::npos ? std::string_view{} : path.substr(0, pos + 1);
}
// Text after the last delimiter.
inline std::string_view ExtractFileName(std::string_view path) {
  const std::size_t pos = LastFolderEnd(path);
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}
// From the last "." of the file-name part to the end, dot included; empty when there is none.
std::string_view ExtractFileExt(std::string_view path);
// Folder of a path without its final delimiter, except for the root ("/x" gives "/", "a/b" gives
// "a").
std::string FolderPartOf(std::string_view path);
std::string IncludeTrailingDelimiter(std::string_view path);
bool IsAbsolutePath(std::string_view path);
// Absolute paths are returned unchanged; relative ones are joined to `current_folder`.
std::string MakeAbsolute(std::string_view path, std::string_view current_folder);
// The drive part: an absolute path stands for its own drive; a relative one has none (empty).
std::string DrivePart(std::string_view path);
// Joins the parts with one delimiter between them.
std::string JoinPath(std::initializer_list<std::string_view> parts);
// A folder name built from parts, ending in a delimiter ("ppt", "slides" gives "ppt/slides/").
std::string FolderName(std::initializer_list<std::string_view> parts);
// A stored archive entry name in native form: both "/" and "\" become the delimiter.
std::string NativeEntryName(std::string_view stored_name);
// The same, on a name already copied into `name`.
void MakeNativeEntryName(std::string& name);
// True when NativeEntryName would give the stored name back unchanged. Inline: the listing asks
// it of every name.
inline bool IsNativeEntryName(std::string_view stored_name) {
  return !ContainsByte(stored_name, kPathDelimiter == '/' ? '\\' : '/');
}
// True when a stored (or native) entry name names only a folder: empty, or ending in "/" or "\".
bool IsFolderEntryName(std::string_view stored_name);

}  // namespace platform
