// The outermost frame of both programs.
#include "platform/program_main.h"

#include <exception>
#include <new>

#include "platform/process_start.h"

namespace platform {

int RunProgramMain(ProgramWork work, int argc, char** argv) {
  PrepareProcess();
  try {
    ProgramArguments arguments(argc, argv);
    RealServices real;
    try {
      work(arguments.count(), arguments.values(), real.services);
    } catch (...) {
      real.console.Flush();  // what the work said before it failed still goes out
      throw;
    }
    real.console.Flush();
  } catch (const std::bad_alloc&) {
    ReportToStandardError("out of memory");
  } catch (const std::exception& failure) {
    ReportToStandardError(failure.what());
  } catch (...) {
    ReportToStandardError("unexpected failure");
  }
  return 0;
}

}  // namespace platform
