// Reading a part recovered past damage, where platform::kUnknownBytesMarker stands for each run of
// bytes that were lost.
#pragma once
#include <string>
#include <string_view>

namespace convert {

// Whether `text` holds the marker. A plain loop: the stretches looked at (a tag, the bytes between
// two tags) are short, where a library call would cost more than the bytes.
bool HoldsLostBytes(std::string_view text);

// Appends `text` to `out` without the tails of lost tags: what runs from the first marker up to
// the last '>' is the rest of tags whose starts were lost, not text.
void AppendWithoutLostTagTails(std::string_view text, std::string& out);

}  // namespace convert
