// After a gap, copies of the bytes it hid spread unknown bytes far into the rest of a part, most
// of them in markup, which repeats: the same tags with the same attributes, thousands of times.
// An unknown run of names and brackets whose neighbours on both sides occur elsewhere with one and
// the same known bytes between them is those bytes. Text between tags and attribute values are
// never filled: a word or a value may sit between the same neighbours as another.
#pragma once
#include <cstdint>
#include <vector>

namespace unz {

// Fills unknown runs of `bytes` (one flag per byte in `unknown`) that lie in markup, where their
// context settles them; returns the bytes filled.
std::uint64_t FillMarkupFromContext(std::vector<std::uint8_t>& bytes,
                                    std::vector<std::uint8_t>& unknown);

}  // namespace unz
