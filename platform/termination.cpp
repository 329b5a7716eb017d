// Signal dispositions and the signal-safe list of temporary files. The list is a fixed array of
// slots claimed with atomic operations, so the handler reads it without locks or allocation.
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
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

// Sections under way in which a file is made and listed, and what a termination does to them, in
// one word so that each step sees all of it at once. A termination during a section waits for the
// last of them to end (kWaiting); once the files are being removed (kEnding), no section starts,
// since a file made then would not be on the list already gone through. A section never waits
// inside another on one thread.
constexpr unsigned kEnding = 1u << 31;
constexpr unsigned kWaiting = 1u << 30;
constexpr unsigned kSectionCount = kWaiting - 1;

struct DeferralState {
  std::atomic<unsigned> state;
  std::atomic<int> waiting_signal;
};
DeferralState& Deferral() {
  static DeferralState deferral;
  return deferral;
}

// Called with kEnding set by this caller alone. When a handler installed before ours takes the
// signal and returns, the run goes on, and so may its sections.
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
      Deferral().state.store(0, std::memory_order_release);
      return;
    }
  }
  ::signal(signal_number, SIG_DFL);
  // Sent to the process, not to this thread: inside the handler this thread blocks the signal
  // until it returns, and another thread that does not ends the process at once.
  ::kill(::getpid(), signal_number);
}

void OnEndingSignal(int signal_number) {
  DeferralState& deferral = Deferral();
  unsigned state = deferral.state.load(std::memory_order_acquire);
  for (;;) {
    // Another thread acts on a termination already, or one waits for the sections to end.
    if ((state & (kEnding | kWaiting)) != 0) return;
    if ((state & kSectionCount) == 0) {
      if (deferral.state.compare_exchange_weak(state, kEnding, std::memory_order_acq_rel)) {
        RemoveListedAndPassOn(signal_number);
        return;
      }
      continue;
    }
    deferral.waiting_signal.store(signal_number, std::memory_order_relaxed);
    if (deferral.state.compare_exchange_weak(state, state | kWaiting, std::memory_order_acq_rel))
      return;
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
  DeferralState& deferral = Deferral();
  unsigned state = deferral.state.load(std::memory_order_acquire);
  for (;;) {
    if ((state & (kEnding | kWaiting)) != 0) {
      // The process is ending: this thread waits for it, making nothing the list would miss.
      const timespec pause{0, 1000000L};
      ::nanosleep(&pause, nullptr);
      state = deferral.state.load(std::memory_order_acquire);
      continue;
    }
    if (deferral.state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel)) return;
  }
}

TerminationDeferred::~TerminationDeferred() {
  DeferralState& deferral = Deferral();
  unsigned state = deferral.state.load(std::memory_order_acquire);
  for (;;) {
    const unsigned after = state - 1;
    if (after == kWaiting) {
      // The last section to end acts on the termination that waited for it.
      if (deferral.state.compare_exchange_weak(state, kEnding, std::memory_order_acq_rel)) {
        RemoveListedAndPassOn(deferral.waiting_signal.load(std::memory_order_relaxed));
        return;
      }
      continue;
    }
    if (deferral.state.compare_exchange_weak(state, after, std::memory_order_acq_rel)) return;
  }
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
