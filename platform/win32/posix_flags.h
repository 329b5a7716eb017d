// The POSIX flags the platform layer's calls take that this C runtime does not define. Their
// values are bits no flag of <fcntl.h> here uses, so a call can tell every flag apart; the
// Windows file calls give them their meaning.
#pragma once
#include <fcntl.h>

// Open flags, next to _O_RDONLY ... _O_U8TEXT (bits up to 0x40000).
#ifndef O_DIRECTORY
#define O_DIRECTORY 0x00100000  // only a folder opens
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0x00200000  // a link at the name is refused, never followed
#endif
// A descriptor that no started program inherits: what the runtime calls O_NOINHERIT.
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif

// The folder argument of the *at calls that stands for "the path as given".
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif
#ifndef AT_SYMLINK_NOFOLLOW
#define AT_SYMLINK_NOFOLLOW 0x100
#endif
#ifndef AT_REMOVEDIR
#define AT_REMOVEDIR 0x200  // unlinkat removes an empty folder instead of a file
#endif

// renameat2 flags.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 0x1  // fails with EEXIST where a name stands
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE 0x2  // not offered here: the call fails with EINVAL
#endif
