// Signal dispositions and the signal-safe list of temporary files. The list is a fixed array of
// slots claimed with atomic operations, so the handler reads it without locks or allocation.
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

constexpr int kSlots = 48;
constexpr std::size_t kMaxName = 255;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingCount = 3;

enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
  std::atomic<int> state;
  int folder_fd;
  char name[kMaxName + 1];
};

// Both constant-initialised, so the handler never meets the guard of a first use.
Slot* Slots() {
  static Slot slots[kSlots];
  return slots;
}

// What handled each ending signal before this copy's handler; a null handler stands for the
// default action.
struct Handlers {
  struct sigaction before[kEndingCount];
  bool installed[kEndingCount];
};
Handlers& Installed() {
  static Handlers handlers;
  return handlers;
}

int IndexOf(int signal_number) {
  for (int i = 0; i < kEndingCount; ++i)
    if (kEndingSignals[i] == signal_number) return i;
  return -1;
}

// A termination that came while a file was being made and listed: `guarded` counts the sections
// under way, `waiting` holds the signal for the last of them to act on.
struct DeferralState {
  std::atomic<int> guarded;
  std::atomic<int> waiting;
};
DeferralState& Deferral() {
  static DeferralState deferral;
  return deferral;
}

void RemoveListedAndPassOn(int signal_number) {
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].state.load(std::memory_order_acquire) == kListed)
      ::unlinkat(slots[i].folder_fd, slots[i].name, 0);
  }
  const int index = IndexOf(signal_number);
  if (index >= 0) {
    const struct sigaction& before = Installed().before[index];
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
        before.sa_handler != SIG_IGN) {
      before.sa_handler(signal_number);
      return;
    }
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void OnEndingSignal(int signal_number) {
  DeferralState& deferral = Deferral();
  if (deferral.guarded.load(std::memory_order_acquire) == 0) {
    RemoveListedAndPassOn(signal_number);
    return;
  }
  deferral.waiting.store(signal_number, std::memory_order_release);
  // The section may have ended meanwhile without seeing the signal: whoever takes it acts.
  if (deferral.guarded.load(std::memory_order_acquire) == 0) {
    if (const int taken = deferral.waiting.exchange(0, std::memory_order_acq_rel))
      RemoveListedAndPassOn(taken);
  }
}

bool InstallHandlers() {
  Handlers& handlers = Installed();
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  bool any = false;
  for (int i = 0; i < kEndingCount; ++i) {
    handlers.installed[i] = false;
    struct sigaction before {};
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (::sigaction(kEndingSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
      continue;
    handlers.before[i] = before;
    handlers.installed[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    any = any || handlers.installed[i];
  }
  return any;
}

}  // namespace

void PrepareSignalHandling() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  InstallHandlers();
}

TerminationCleanupScope::TerminationCleanupScope() : installed_(InstallHandlers()) {}

TerminationCleanupScope::~TerminationCleanupScope() {
  if (!installed_) return;
  Handlers& handlers = Installed();
  for (int i = 0; i < kEndingCount; ++i)
    if (handlers.installed[i]) ::sigaction(kEndingSignals[i], &handlers.before[i], nullptr);
}

TerminationDeferred::TerminationDeferred() {
  Deferral().guarded.fetch_add(1, std::memory_order_acq_rel);
}

TerminationDeferred::~TerminationDeferred() {
  DeferralState& deferral = Deferral();
  if (deferral.guarded.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (const int signal_number = deferral.waiting.exchange(0, std::memory_order_acq_rel))
    RemoveListedAndPassOn(signal_number);
}

void TerminationCleanup::Add(int folder_fd, std::string_view name) {
  Remove();
  if (name.empty() || name.size() > kMaxName) return;
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel))
      continue;
    slots[i].folder_fd = folder_fd;
    std::memcpy(slots[i].name, name.data(), name.size());
    slots[i].name[name.size()] = '\0';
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
