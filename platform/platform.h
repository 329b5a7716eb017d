// The bundle of platform services handed to the controller; tests build one from doubles.
#pragma once
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/settings_store.h"
#include "platform/system_info.h"

namespace platform {

struct Services {
  IConsole& console;
  IDialogs& dialogs;
  IFileSystem& files;
  ISettingsStore& settings;
  ISystemInfo& system;
};

// The real services of a program run, built in dependency order.
struct RealServices {
  StdoutConsole console;
#ifdef _WIN32
  MessageBoxDialogs dialogs;
  RegistrySettingsStore settings;
#else
  TerminalDialogs dialogs{console};
  IniSettingsStore settings;
#endif
  NativeFileSystem files;
  NativeSystemInfo system;
  Services services{console, dialogs, files, settings, system};
};

}  // namespace platform
