// The component's own exception: a message number with its arguments, raised inside an
// operation and caught before the operation returns.
#pragma once
#include <exception>
#include <utility>
#include <vector>

#include "archive/messages.h"

namespace archive {

class ZipError : public std::exception {
 public:
  explicit ZipError(int number, std::vector<MessageArg> args = {}, bool display = true)
      : number_(number), args_(std::move(args)), display_(display) {}
  const char* what() const noexcept override { return "archive component error"; }
  int number() const { return number_; }
  const std::vector<MessageArg>& args() const { return args_; }
  bool display() const { return display_; }
  std::string Text() const { return FormatMessage(number_, args_); }

 private:
  int number_;
  std::vector<MessageArg> args_;
  bool display_;
};

}  // namespace archive
