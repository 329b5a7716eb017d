// Random-access bytes the listing reads: an open file, or memory (the fuzz target and the tests
// list archives without touching the disk). The engine reads through the same sources.
#pragma once
#include "zip_byte_source.h"

namespace archive {

using zipformat::ByteSource;
using zipformat::FileSource;
using zipformat::MemorySource;

}  // namespace archive
