// Reading a part recovered past damage, where platform::kUnknownBytesMarker stands for each run of
// bytes that were lost.
#pragma once
#include <string>
#include <string_view>

namespace convert {

// Whether `text` holds the marker. A plain loop: the stretches looked at (a tag, the bytes between
// two tags) are short, where a library call would cost more than the bytes.
bool HoldsLostBytes(std::string_view text);

// Appends `text` to `out` without the tails of lost tags: after each marker, what runs up to the
// last '>' before the next marker is the rest of a tag whose start was lost, not text; and so is
// all up to the next marker when it reads as attributes (name=", or a quote and a blank): the
// inside of a tag whose end was lost too. Text that reads so is given up with it.
void AppendWithoutLostTagTails(std::string_view text, std::string& out);

}  // namespace convert
