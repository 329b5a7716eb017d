// Path helpers for the native delimiter. Colons are ordinary characters on this platform.
#include "platform/path.h"

namespace platform {

bool IsPathDelimiter(char c) { return c == kPathDelimiter; }

std::string_view ExtractFileExt(std::string_view path) {
  std::string_view name = ExtractFileName(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string FolderPartOf(std::string_view path) {
  std::size_t pos = path.rfind(kPathDelimiter);
  if (pos == std::string_view::npos) return {};
  // The root keeps its delimiter; any other folder drops it.
  if (pos == 0) return std::string(1, kPathDelimiter);
  return std::string(path.substr(0, pos));
}

std::string IncludeTrailingDelimiter(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != kPathDelimiter) result.push_back(kPathDelimiter);
  return result;
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == kPathDelimiter; }

std::string MakeAbsolute(std::string_view path, std::string_view current_folder) {
  if (path.empty() || IsAbsolutePath(path)) return std::string(path);
  return IncludeTrailingDelimiter(current_folder) + std::string(path);
}

std::string DrivePart(std::string_view path) {
  return IsAbsolutePath(path) ? std::string(path) : std::string();
}

std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (std::string_view part : parts) {
    if (!result.empty() && result.back() != kPathDelimiter) result.push_back(kPathDelimiter);
    result.append(part);
  }
  return result;
}

std::string FolderName(std::initializer_list<std::string_view> parts) {
  return IncludeTrailingDelimiter(JoinPath(parts));
}

std::string NativeEntryName(std::string_view stored_name) {
  std::string result(stored_name);
  MakeNativeEntryName(result);
  return result;
}

bool IsFolderEntryName(std::string_view stored_name) {
  return stored_name.empty() || stored_name.back() == '/' || stored_name.back() == '\\';
}

void MakeNativeEntryName(std::string& name) {
  for (char& c : name)
    if (c == '/' || c == '\\') c = kPathDelimiter;
}

}  // namespace platform
