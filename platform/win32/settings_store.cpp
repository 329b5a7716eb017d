// The registry itself. Key paths are the program's own ("SOFTWARE\Maker\Program"), already written
// with the registry's backslashes, and passed as they are: '/' is an ordinary character in a key's
// name. Values are strings. Reads never create anything; a write that
// cannot be made is reported as false only.
#include "platform/settings_store.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace platform {
namespace {

// The registry's limit on the data of one value is far above this; a setting is a short text.
constexpr DWORD kMaxValueBytes = 1 << 20;

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
  }
  return HKEY_CURRENT_USER;
}

// The registry takes zero-terminated names: a text with a zero inside names something else.
bool HasZero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::string RegistrySettingsStore::Read(RegistryRoot root, std::string_view key,
                                        std::string_view name) {
  if (HasZero(key) || HasZero(name)) return {};
  const std::wstring key_w = Wide(key), name_w = Wide(name);
  // A REG_EXPAND_SZ value comes back expanded, as a REG_SZ one.
  constexpr DWORD kFlags = RRF_RT_REG_SZ;
  std::wstring value(64, L'\0');
  for (;;) {
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(RootKey(root), key_w.c_str(), name_w.c_str(), kFlags,
                                        nullptr, value.data(), &bytes);
    if (status == ERROR_SUCCESS) {
      value.resize(bytes / sizeof(wchar_t));
      break;
    }
    // The value may grow between the two calls: ask again with the size it has now.
    if (status != ERROR_MORE_DATA || bytes > kMaxValueBytes) return {};
    value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
  }
  // The size counts the terminating zero; a value stored with zeros inside ends at the first.
  if (const std::size_t zero = value.find(L'\0'); zero != std::wstring::npos) value.resize(zero);
  return Narrow(value);
}

bool RegistrySettingsStore::Write(RegistryRoot root, std::string_view key, std::string_view name,
                                  std::string_view value) {
  if (HasZero(key) || HasZero(name) || HasZero(value)) return false;
  const std::wstring value_w = Wide(value);
  const std::size_t bytes = (value_w.size() + 1) * sizeof(wchar_t);
  if (bytes > kMaxValueBytes) return false;
  HKEY opened = nullptr;
  if (RegCreateKeyExW(RootKey(root), Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return false;
  const bool written = RegSetValueExW(opened, Wide(name).c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(value_w.c_str()),
                                      static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
  // The value is written once RegSetValueExW succeeds; closing the key adds nothing to it.
  static_cast<void>(RegCloseKey(opened));
  return written;
}

}  // namespace platform
