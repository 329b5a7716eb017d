// Console control events and the list of temporary files on Windows. There are no signals: Ctrl+C,
// Ctrl+Break and a closed console window come to a handler that the system runs on a thread of its
// own, and a reader that closed the pipe shows up as a failed write, with nothing to set up. The
// list is a fixed array of slots claimed with atomic operations, so the handler reads it without
// locks or allocation while the program's threads go on changing it.
#include "platform/termination.h"

#include <io.h>
#include <windows.h>
#include <winternl.h>

#include <atomic>

namespace platform {
namespace {

constexpr int kSlots = 48;
// The longest name a folder entry can have, in UTF-16 units.
constexpr int kMaxName = 255;

enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
  std::atomic<int> state;
  HANDLE folder;
  USHORT name_bytes;
  wchar_t name[kMaxName];
};

// Constant-initialised, as is the deferral state below, so the handler never meets the guard of a
// first use. Process-wide state, as on Linux, because a control handler takes no argument.
Slot* Slots() {
  static Slot slots[kSlots];
  return slots;
}

// `guarded` counts the sections under way in which a file is being made and listed; `ending` is
// set once the program's handler has begun, so that no new section starts under it.
struct DeferralState {
  std::atomic<int> guarded;
  std::atomic<bool> ending;
};
DeferralState& Deferral() {
  static DeferralState deferral;
  return deferral;
}

bool IsEnding(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return true;
    default:
      return false;
  }
}

// The handler runs on a thread of its own, so it can wait for the sections under way; the last to
// end lets it act. A section is a file's creation and listing: short. For a closed window the
// system gives the handler a few seconds before it ends the process anyway.
void WaitForSections() {
  while (Deferral().guarded.load() > 0) ::Sleep(1);
}

// Each name is removed inside the folder handle it was listed with, never through a path that may
// have changed since; a link under the name is removed itself, never followed; a folder under the
// name is left alone. The handle asks for deletion on close and sharing with every other open, so
// a file still open for writing goes as soon as the process ends.
void RemoveListed() {
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.state.load(std::memory_order_acquire) != kListed) continue;
    UNICODE_STRING name{slot.name_bytes, slot.name_bytes, slot.name};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, slot.folder, nullptr);
    IO_STATUS_BLOCK status_block{};
    HANDLE file = nullptr;
    const NTSTATUS status =
        NtCreateFile(&file, DELETE | SYNCHRONIZE, &attributes, &status_block, nullptr, 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                     FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE | FILE_OPEN_REPARSE_POINT |
                         FILE_SYNCHRONOUS_IO_NONALERT,
                     nullptr, 0);
    // A file that is gone already, or that cannot be removed, is left as it is: the process is
    // ending and has no one to tell.
    if (NT_SUCCESS(status)) static_cast<void>(NtClose(file));
  }
}

// The program's own handler, the first one it installs: the files go, and the process ends at once
// as the system's own handler would end it, with the status of an interrupted process. Ending
// here, without the destructors and library shutdown code that ExitProcess runs, keeps threads
// stopped halfway from holding up the end.
BOOL WINAPI OnEndingEvent(DWORD event) {
  if (!IsEnding(event)) return FALSE;
  Deferral().ending.store(true);
  WaitForSections();
  RemoveListed();
  if (!TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT))
    ExitProcess(STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// The handler of a copy of this layer in a library: this copy's files go, then the handlers
// installed before it (the program's, else the system's, which ends the process) take the event.
BOOL WINAPI OnEndingEventPassOn(DWORD event) {
  if (!IsEnding(event)) return FALSE;
  WaitForSections();
  RemoveListed();
  return FALSE;
}

}  // namespace

void PrepareSignalHandling() {
  // A Ctrl+C that whoever started us made the process ignore (a new process group) stays ignored:
  // the system calls no handler for it. Installing fails only without room for one more handler;
  // the files are then left behind as the system's own handler ends the process.
  static_cast<void>(SetConsoleCtrlHandler(OnEndingEvent, TRUE));
}

TerminationCleanupScope::TerminationCleanupScope()
    : installed_(SetConsoleCtrlHandler(OnEndingEventPassOn, TRUE) != FALSE) {}

TerminationCleanupScope::~TerminationCleanupScope() {
  // The handler is the one this copy added, so removing it cannot fail for want of it.
  if (installed_) static_cast<void>(SetConsoleCtrlHandler(OnEndingEventPassOn, FALSE));
}

// Sequentially consistent, as is the handler's side: either the handler sees this section and
// waits for it, or the section sees the handler at work. Then the thread waits for the process to
// end: a file it made now would not be on the list the handler has gone through.
TerminationDeferred::TerminationDeferred() {
  DeferralState& deferral = Deferral();
  deferral.guarded.fetch_add(1);
  if (!deferral.ending.load()) return;
  deferral.guarded.fetch_sub(1);
  for (;;) ::Sleep(INFINITE);
}

TerminationDeferred::~TerminationDeferred() { Deferral().guarded.fetch_sub(1); }

void TerminationCleanup::Add(int folder_fd, std::string_view name) {
  Remove();
  if (folder_fd < 0 || name.empty() || name.size() > 4 * kMaxName) return;
  // The C runtime's descriptor wraps the folder's handle; the handle is taken now, as the C
  // runtime's tables are no place for a control handler to look.
  const auto folder = reinterpret_cast<HANDLE>(_get_osfhandle(folder_fd));
  if (folder == INVALID_HANDLE_VALUE || folder == nullptr) return;
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel))
      continue;
    // Converted as the file layer converts the name it creates, bad bytes included.
    const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                          slots[i].name, kMaxName);
    if (units <= 0) {
      slots[i].state.store(kFree, std::memory_order_release);
      return;
    }
    slots[i].folder = folder;
    slots[i].name_bytes = static_cast<USHORT>(units * sizeof(wchar_t));
    slots[i].state.store(kListed, std::memory_order_release);
    slot_ = i;
    return;
  }
}

void TerminationCleanup::Remove() {
  if (slot_ < 0) return;
  Slots()[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

}  // namespace platform
