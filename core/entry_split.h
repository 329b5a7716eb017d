// The split of a listed entry name into its folder part and its name part, as the selections use.
#pragma once
#include <string>
#include <string_view>

namespace core {

struct EntrySplit {
  std::string folder;  // up to and including the last delimiter, stored case; empty in the root
  std::string name;    // the rest, with every "*" removed
  std::string Recorded() const { return folder + name; }
};

EntrySplit SplitEntryName(std::string_view stored_name);

}  // namespace core
