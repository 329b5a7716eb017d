// How a run ends when something outside it ends it: a reader that closed the pipe, a file-size
// limit, an interrupt or a termination request. The temporary files a run writes are listed here
// so that a termination signal removes them before the process ends.
#pragma once
#include <string_view>

namespace platform {

// Call once, first thing in main. A closed pipe and an exceeded file-size limit then come back as
// failed writes instead of ending the process; an interrupt, hang-up or termination request
// removes the listed temporary files, then ends the process as the signal would have.
void PrepareSignalHandling();

// For code that keeps its own list (a shared library carries its own copy of this layer): while
// it lives, a termination signal removes the files of this copy's list first, then goes on to
// whatever handled the signal before.
class TerminationCleanupScope {
 public:
  TerminationCleanupScope();
  ~TerminationCleanupScope();
  TerminationCleanupScope(const TerminationCleanupScope&) = delete;
  TerminationCleanupScope& operator=(const TerminationCleanupScope&) = delete;

 private:
  bool installed_ = false;
};

// While one lives (on any thread), a termination signal waits: the last to end acts on it. None
// starts while a termination waits or acts (the thread waits for the process to end), so a file
// created and listed under its cover is either removed by it or never made. It costs no system
// call, so it can guard every file a run makes. Not to be nested on one thread.
class TerminationDeferred {
 public:
  TerminationDeferred();
  ~TerminationDeferred();
  TerminationDeferred(const TerminationDeferred&) = delete;
  TerminationDeferred& operator=(const TerminationDeferred&) = delete;
};

// Keeps `name` inside the folder open as `folder_fd` on the list of files removed on termination,
// for as long as it lives. The caller keeps the folder open until then. The list has room for a
// few dozen files; a name that finds no room is simply not removed by a signal.
class TerminationCleanup {
 public:
  TerminationCleanup() = default;
  ~TerminationCleanup() { Remove(); }
  TerminationCleanup(const TerminationCleanup&) = delete;
  TerminationCleanup& operator=(const TerminationCleanup&) = delete;

  void Add(int folder_fd, std::string_view name);
  void Remove();

 private:
  int slot_ = -1;
};

}  // namespace platform
