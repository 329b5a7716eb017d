// What both programs do around their work: the heap and the signal dispositions set up first,
// the real services built, and an exit status of 0 whatever happens, with anything that escaped
// the work named in one line on standard error rather than lost.
#pragma once
#include "platform/platform.h"

namespace platform {

using ProgramWork = void (*)(int argc, char** argv, Services& services);

// The whole of a program's main.
int RunProgramMain(ProgramWork work, int argc, char** argv);

}  // namespace platform
