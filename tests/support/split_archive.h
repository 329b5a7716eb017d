// A split set made from one archive: "<stem>.z01" ... and "<stem>.zip" last, in the layout
// spanning tools write (a marker first, offsets relative to each part).
#pragma once
#include <string>
#include <vector>

#include "tests/support/zip_writer.h"

namespace test_support {

// Cuts `built` at `cut_points` (offsets in the set's stream), writes the parts into `folder` and
// returns their paths in disk order. With `directory_alone` the directory closes the part before
// the last, and the last holds only the end record.
std::vector<std::string> WriteSplitArchive(const std::string& folder, const std::string& stem,
                                           const BuiltZip& built,
                                           const std::vector<std::size_t>& cut_points,
                                           bool directory_alone = false);

}  // namespace test_support
