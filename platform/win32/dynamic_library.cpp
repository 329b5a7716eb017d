// Libraries through LoadLibraryExW/GetProcAddress. No search here ever looks in the current folder
// or along PATH, where anyone could leave a library of the same name.
#include "platform/dynamic_library.h"

#include <windows.h>

#include <string>

#include "platform/system_info.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

// The folder the library itself is in, the program's folder and the system folder: where the
// libraries a library needs are looked for.
constexpr DWORD kSafeSearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

bool IsBareName(std::string_view file) {
  return file.find_first_of("\\/:") == std::string_view::npos;
}

// "<file>: <the system's text for `code`>", without the line end the text comes with.
std::string LoadError(std::string_view file, DWORD code) {
  std::string error(file);
  error.append(": ");
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, static_cast<DWORD>(std::size(text)), nullptr);
  if (length == 0) return error.append("system error ").append(std::to_string(code));
  std::wstring_view message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n'))
    message.remove_suffix(1);
  return error.append(Narrow(message));
}

// A path made whole against the current folder: the loader searches the folder of a library
// for its own dependencies only when it is given a full path.
std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

}  // namespace

DynamicLibrary::~DynamicLibrary() { Unload(); }

bool DynamicLibrary::Load(std::string_view file, std::string* error) {
  Unload();
  HMODULE module = nullptr;
  DWORD code = ERROR_MOD_NOT_FOUND;
  if (IsBareName(file)) {
    // The engines are installed beside the programs; a build tree has them there as well. There
    // is no private library folder and no ../lib as on Linux, and the system's search is held to
    // the program's folder and the system folder.
    const std::string folder = NativeSystemInfo().ProgramFolder();
    if (!folder.empty()) {
      module = LoadLibraryExW(Wide(folder + std::string(file)).c_str(), nullptr, kSafeSearch);
      if (module == nullptr) code = GetLastError();
    }
    if (module == nullptr) {
      module = LoadLibraryExW(Wide(file).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
      // The reason the library beside the program gave is the one that tells most, unless there
      // was none there.
      if (module == nullptr && (folder.empty() || code == ERROR_MOD_NOT_FOUND))
        code = GetLastError();
    }
  } else {
    module = LoadLibraryExW(FullPath(Wide(file)).c_str(), nullptr, kSafeSearch);
    if (module == nullptr) code = GetLastError();
  }
  handle_ = module;
  if (module == nullptr && error != nullptr) *error = LoadError(file, code);
  return module != nullptr;
}

bool DynamicLibrary::LoadFromSystem(std::string_view file) {
  Unload();
  // As for a program linked against it, less the current folder and PATH: the program's folder,
  // where an install puts the libraries it brings, then the system folder.
  handle_ = LoadLibraryExW(Wide(file).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  // An entry point is code: GetProcAddress types it as a function, the header as a pointer.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::Unload() {
  // A failing FreeLibrary leaves the library mapped; there is nothing better to do with it.
  if (handle_ != nullptr) static_cast<void>(FreeLibrary(static_cast<HMODULE>(handle_)));
  handle_ = nullptr;
}

}  // namespace platform
