// Console writer: every text goes to standard output unchanged, with no line end added.
#pragma once
#include <string>
#include <string_view>

namespace platform {

class IConsole {
 public:
  virtual ~IConsole() = default;
  // Writes `text` as one piece. On a terminal it is flushed at once.
  virtual void Write(std::string_view text) = 0;
  // Pushes out whatever was gathered; called before pauses, boxes, prompts and the end.
  virtual void Flush() = 0;
};

// Standard output. When it is not a terminal, texts are gathered and written in large pieces;
// the bytes and their order are exactly those of one write per text. A reader that went away
// (a closed pipe) ends the output quietly; any other failed write is told once on standard error,
// and nothing more is written.
class StdoutConsole final : public IConsole {
 public:
  StdoutConsole();
  ~StdoutConsole() override;
  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  void WriteAll(const char* data, std::size_t size);

  bool is_terminal_;
  bool failed_ = false;
#ifdef _WIN32
  unsigned saved_code_page_ = 0;  // the console's output code page before the run; 0 = none
#endif
  std::string pending_;
};

// Writes "<program>: <what>" and a line end to standard error: the one line a run gives when
// something it cannot report otherwise went wrong.
void ReportToStandardError(std::string_view what);

}  // namespace platform
