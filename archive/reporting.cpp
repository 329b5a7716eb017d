// The component's two reporting routes (its own errors and notices) and the route of the
// engine's messages, which only reach OnMessage.
#include "archive/archive_impl.h"

namespace archive {

namespace {
// Each route stores the text in `message` before calling OnMessage, so a handler that reads the
// property sees the current text. Only ReportError sets err_code; notices pass 0 and leave an
// earlier error code standing. Unattended silences the console but never the event.
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

void TZipArchive::Impl::ReportError(const ZipError& error) {
  std::string text = error.Text();
  err_code = error.number();
  message = text;
  if (error.display() && !owner.Unattended) {
    console.Write(text + std::string(kLineEnd));
    console.Flush();
  }
  if (owner.OnMessage) owner.OnMessage(error.number(), text);
}

void TZipArchive::Impl::ReportNotice(int number, std::string_view appended) {
  std::string_view base = MessageText(number);
  std::string text;
  if (base.empty()) {
    text = std::string(kMissingMessage) + std::to_string(number);
    if (!appended.empty()) text.append(" ").append(appended);
  } else {
    text = std::string(base) + std::string(appended);
  }
  ReportNoticeText(text);
}

void TZipArchive::Impl::ReportNoticeText(const std::string& text) {
  message = text;
  // The number is no longer known here, so the garbage warning is recognised by its exact text and
  // kept off the console; with anything appended it would be printed.
  if (!owner.Unattended && text != MessageText(kMsgGarbageWarning)) {
    console.Write(text + std::string(kLineEnd));
    console.Flush();
  }
  if (owner.OnMessage) owner.OnMessage(0, text);
}

void TZipArchive::Impl::ReportEngineMessage(int code, const std::string& text) {
  message = text;
  if (owner.OnMessage) owner.OnMessage(code, text);
}

}  // namespace archive
