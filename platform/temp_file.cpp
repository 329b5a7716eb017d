// The temporary folder as the system information reports it.
#include "platform/temp_file.h"

#include "platform/system_info.h"

namespace platform {

std::string SystemTempFolder() { return NativeSystemInfo().WindowsFolder().value_or("/tmp"); }

}  // namespace platform
