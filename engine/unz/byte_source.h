// Where the archive's bytes come from: the engine reads through the byte sources the archive
// component's listing reads too.
#pragma once
#include "zipformat/byte_source.h"

namespace unz {

using zipformat::ByteSource;
using zipformat::FileSource;
using zipformat::MemorySource;

}  // namespace unz
