// A program's start on Windows. The C runtime's arguments come in the ANSI code page, which cannot
// hold every name; the work gets them from the UTF-16 command line, in UTF-8.
#include "platform/process_start.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <new>
#include <string>
#include <vector>

#include "platform/process_heap.h"
#include "platform/termination.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

// The command line's arguments in UTF-8, the program's name first.
std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) throw std::bad_alloc();  // it fails only for want of memory
  std::vector<std::string> arguments;
  try {
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  } catch (...) {
    LocalFree(wide);
    throw;
  }
  // LocalFree gives back null on success; a failure would leave a few bytes unreturned.
  static_cast<void>(LocalFree(wide));
  return arguments;
}

}  // namespace

void PrepareProcess() {
  // A drive without a disk or an unreadable file is reported by the program itself: the system's
  // own boxes would stop a scripted run until somebody answered them.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  PrepareProcessHeap();
  PrepareSignalHandling();
}

ProgramArguments::ProgramArguments(int /*argc*/, char** /*argv*/) : texts_(Utf8Arguments()) {
  values_.reserve(texts_.size() + 1);
  for (std::string& text : texts_) values_.push_back(text.data());
  values_.push_back(nullptr);
}

}  // namespace platform
