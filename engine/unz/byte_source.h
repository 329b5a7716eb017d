// Where the archive's bytes come from: the sources the archive component's listing reads too.
#pragma once
#include "zip_byte_source.h"

namespace unz {

using zipformat::ByteSource;
using zipformat::FileSource;
using zipformat::MemorySource;

}  // namespace unz
