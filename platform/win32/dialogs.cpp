// The system's message boxes, and a password dialog built in memory, so the programs need no
// resource file. Where no one can see a window (a service, a session without a desktop) a box
// never waits: its text goes to standard error and the default answer is taken, as on a Linux
// run without a terminal.
#include "platform/dialogs.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/wide.h"

namespace platform {
namespace {

// The password dialog's controls; IDOK and IDCANCEL are the system's, so Enter and Esc work.
constexpr WORD kPromptId = 100;
constexpr WORD kPasswordId = 101;
constexpr WORD kCancelAllId = 102;
// The atoms of the system's control classes in a dialog template.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// False when the process's window station is not the one shown on a screen (a service's). When
// that cannot be told, the box is tried: one that cannot be shown fails and is told instead.
bool DesktopVisible() {
  const HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed))
    return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void ToStandardError(std::string_view kind, std::string_view text) {
  std::string line = "[";
  line.append(kind).append("] ").append(text).append("\r\n");
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  // Best effort: a box that cannot be shown has no better place to go.
  DWORD written = 0;
  static_cast<void>(
      WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr));
}

// MessageBoxW's answer; 0 when the box could not be shown.
int ShowBox(std::string_view caption, std::string_view text, UINT type) {
  // The boxes belong to no window: without MB_SETFOREGROUND one may open behind the console.
  return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), type | MB_SETFOREGROUND);
}

// A DLGTEMPLATE and its items, built as the system reads them: WORDs, with each item starting on
// a DWORD boundary. std::vector's storage is aligned for far more than a DWORD.
class DialogTemplate {
 public:
  DialogTemplate(std::wstring_view caption, DWORD style, short width, short height) {
    AddDword(style);
    AddDword(0);  // extended style
    count_at_ = words_.size();
    words_.push_back(0);  // number of items, counted as they are added
    AddShorts({0, 0, width, height});
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the system's dialog class
    AddText(caption);
    words_.push_back(8);  // point size of the font DS_SETFONT names
    AddText(L"MS Shell Dlg");
  }

  void AddItem(WORD atom, WORD id, DWORD style, std::wstring_view text, short x, short y,
               short width, short height) {
    if (words_.size() % 2 != 0) words_.push_back(0);
    AddDword(style | WS_CHILD | WS_VISIBLE);
    AddDword(0);  // extended style
    AddShorts({x, y, width, height});
    words_.push_back(id);
    words_.push_back(0xFFFF);  // a class atom follows
    words_.push_back(atom);
    AddText(text);
    words_.push_back(0);  // no creation data
    ++words_[count_at_];
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void AddDword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void AddShorts(std::initializer_list<short> values) {
    for (short value : values) words_.push_back(static_cast<WORD>(value));
  }
  void AddText(std::wstring_view text) {
    for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
  }

  std::vector<WORD> words_;
  std::size_t count_at_ = 0;
};

// Takes the typed password straight into the answer given at WM_INITDIALOG, and wipes the copies
// on the way: the password is kept nowhere else.
void TakePassword(HWND dialog) {
  auto* password = reinterpret_cast<std::string*>(GetWindowLongPtrW(dialog, DWLP_USER));
  const HWND edit = GetDlgItem(dialog, kPasswordId);
  if (password == nullptr || edit == nullptr) return;
  const int length = GetWindowTextLengthW(edit);
  if (length <= 0) return;
  std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(edit, typed.data(), length + 1);
  if (got > 0) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, typed.data(), got, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      password->assign(static_cast<std::size_t>(bytes), '\0');
      if (WideCharToMultiByte(CP_UTF8, 0, typed.data(), got, password->data(), bytes, nullptr,
                              nullptr) != bytes) {
        SecureZeroMemory(password->data(), password->size());
        password->clear();
      }
    }
  }
  SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
  // The control is destroyed with the dialog; emptied first, so its text goes with it.
  static_cast<void>(SetWindowTextW(edit, L""));
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // SetWindowLongPtrW returns the value before, null here: success is told by the error.
      SetLastError(ERROR_SUCCESS);
      if (SetWindowLongPtrW(dialog, DWLP_USER, lparam) == 0 && GetLastError() != ERROR_SUCCESS) {
        EndDialog(dialog, -1);
        return TRUE;
      }
      // The password field has the focus, not the first button; FALSE says it was set here.
      if (const HWND edit = GetDlgItem(dialog, kPasswordId); edit != nullptr) {
        SetFocus(edit);
        return FALSE;
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          TakePassword(dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
        case kCancelAllId:
          EndDialog(dialog, LOWORD(wparam));
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void MessageBoxDialogs::ErrorBox(std::string_view text) {
  if (!DesktopVisible() || ShowBox(kErrorCaption, text, MB_OK | MB_ICONERROR) == 0)
    ToStandardError(kErrorCaption, text);
}

void MessageBoxDialogs::InformationBox(std::string_view text) {
  if (!DesktopVisible() || ShowBox(kInformationCaption, text, MB_OK | MB_ICONINFORMATION) == 0)
    ToStandardError(kInformationCaption, text);
}

bool MessageBoxDialogs::YesNoBox(std::string_view text) {
  const int answer = DesktopVisible()
                         ? ShowBox(kQuestionCaption, text, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2)
                         : 0;
  if (answer == 0) ToStandardError(kQuestionCaption, std::string(text).append(" (answered No)"));
  return answer == IDYES;
}

PasswordAnswer MessageBoxDialogs::PasswordDialog(std::string_view caption,
                                                 std::string_view prompt) {
  PasswordAnswer answer;
  if (!DesktopVisible()) {
    ToStandardError(caption, std::string(prompt).append(" (no desktop: Cancel)"));
    return answer;
  }
  // Sizes in dialog units. SS_NOPREFIX: an '&' in a file name is shown, not taken as a shortcut.
  DialogTemplate layout(Wide(caption),
                        DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_SETFOREGROUND | WS_POPUP |
                            WS_CAPTION | WS_SYSMENU,
                        226, 77);
  layout.AddItem(kStaticClass, kPromptId, SS_LEFT | SS_NOPREFIX, Wide(prompt), 7, 7, 212, 24);
  layout.AddItem(kEditClass, kPasswordId, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                 L"", 7, 35, 212, 14);
  layout.AddItem(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, L"OK", 31, 56, 60, 14);
  layout.AddItem(kButtonClass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, L"Cancel", 95, 56, 60, 14);
  layout.AddItem(kButtonClass, kCancelAllId, BS_PUSHBUTTON | WS_TABSTOP, L"Cancel all", 159, 56, 60,
                 14);
  const INT_PTR chosen =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), nullptr, PasswordProc,
                              reinterpret_cast<LPARAM>(&answer.password));
  switch (chosen) {
    case IDOK:
      answer.button = PasswordButton::kOk;
      break;
    case kCancelAllId:
      answer.button = PasswordButton::kCancelAll;
      break;
    case IDCANCEL:
      break;
    default:  // the dialog could not be shown
      ToStandardError(caption, std::string(prompt).append(" (no dialog: Cancel)"));
      break;
  }
  return answer;
}

bool MessageBoxDialogs::InsertDiskBox(std::string_view text) {
  const int answer =
      DesktopVisible() ? ShowBox(kInsertDiskCaption, text, MB_OKCANCEL | MB_DEFBUTTON2) : 0;
  if (answer == 0)
    ToStandardError(kInsertDiskCaption, std::string(text).append(" (no desktop: Cancel)"));
  return answer == IDOK;
}

void MessageBoxDialogs::Beep() {
  // A beep that cannot be played is no loss.
  static_cast<void>(MessageBeep(MB_OK));
}

}  // namespace platform
