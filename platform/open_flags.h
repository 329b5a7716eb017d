// The POSIX open, *at and rename flags the layer's calls take, on every platform: the system's
// own where it has them, and on Windows those its C runtime lacks, which the Windows file calls
// give their meaning.
#pragma once
#include <fcntl.h>

#ifdef _WIN32
#include "platform/win32/posix_flags.h"
#endif
