// Closing an owned descriptor: the C runtime's close also closes the handle behind it.
#include "platform/descriptor.h"

#include <io.h>

namespace platform {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() { Reset(); }

void Descriptor::Reset() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
}

}  // namespace platform
