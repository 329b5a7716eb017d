// Writing to standard output and standard error on Windows. The bytes go to the standard handles
// through WriteFile exactly as given (no text mode turns "\n" into "\r\n": the program writes its
// own line ends).
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

// Older consoles refuse a single large write to a console with ERROR_NOT_ENOUGH_MEMORY.
constexpr std::size_t kConsolePiece = 1 << 14;
// Pipes and files take pieces of any size; this only keeps the count within a DWORD.
constexpr std::size_t kFilePiece = 1 << 30;

// The system's text for `error`, without the line end it comes with.
std::string SystemMessage(DWORD error) {
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, static_cast<DWORD>(std::size(text)), nullptr);
  if (length == 0) return "system error " + std::to_string(error);
  std::wstring_view message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n'))
    message.remove_suffix(1);
  return Narrow(message);
}

// The program's name as a shell shows it: the file name of the executable without ".exe".
std::string ProgramName() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  // A buffer too small gets a path cut short and its full size back: try again with twice the
  // room, up to the longest path the system has.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
             path.size() &&
         path.size() < 32768)
    path.resize(path.size() * 2);
  if (length == 0 || length == path.size()) return "program";
  std::wstring_view name(path.data(), length);
  if (const std::size_t slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos)
    name.remove_prefix(slash + 1);
  if (name.size() > 4 &&
      CompareStringOrdinal(name.data() + name.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL)
    name.remove_suffix(4);
  return Narrow(name);
}

// Writes all of `data` to `handle`; false with the system's reason in `error` on the first
// failure. A write that takes nothing counts as a failure, so it never spins. On a console the
// pieces end between whole UTF-8 characters, which the console would otherwise show garbled.
bool WriteAllToHandle(HANDLE handle, const char* data, std::size_t size, bool console,
                      DWORD* error) {
  while (size > 0) {
    std::size_t piece = size;
    if (console && piece > kConsolePiece) {
      piece = kConsolePiece;
      for (int back = 0; back < 3 && (static_cast<unsigned char>(data[piece]) & 0xC0) == 0x80;
           ++back)
        --piece;
    } else if (piece > kFilePiece) {
      piece = kFilePiece;
    }
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(piece), &written, nullptr)) {
      *error = GetLastError();
      return false;
    }
    if (written == 0) {
      *error = ERROR_WRITE_FAULT;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

void ReportToStandardError(std::string_view what) {
  std::string line = ProgramName();
  line.append(": ").append(what).append("\r\n");
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  // Without a standard error there is no one left to tell.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD error = 0;
  WriteAllToHandle(handle, line.data(), line.size(), GetFileType(handle) == FILE_TYPE_CHAR, &error);
}

void StdoutConsole::WriteAll(const char* data, std::size_t size) {
  if (size == 0 || failed_) return;
  DWORD error = 0;
  if (WriteAllToHandle(GetStdHandle(STD_OUTPUT_HANDLE), data, size, is_terminal_, &error)) return;
  failed_ = true;
  // A reader that stopped reading (more, a closed pipe) is no failure of ours. The system says so
  // as "the pipe is being closed"; Wine, given EPIPE by its host, as "pipe not connected".
  if (error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE && error != ERROR_PIPE_NOT_CONNECTED)
    ReportToStandardError("cannot write to standard output: " + SystemMessage(error));
}

StdoutConsole::StdoutConsole()
    : is_terminal_(GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
  // The program's text is UTF-8. Without a console this fails, and there is nothing to set. The
  // code page belongs to the console the user's shell shares: it is put back at the end.
  saved_code_page_ = GetConsoleOutputCP();
  if (saved_code_page_ != 0 && !SetConsoleOutputCP(CP_UTF8)) saved_code_page_ = 0;
}

StdoutConsole::~StdoutConsole() {
  Flush();
  if (saved_code_page_ != 0) static_cast<void>(SetConsoleOutputCP(saved_code_page_));
}

}  // namespace platform
