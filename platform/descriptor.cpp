// Closing an owned descriptor.
#include "platform/descriptor.h"

#include "platform/descriptor_calls.h"

namespace platform {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.fd_;
    // Leaves one owner; otherwise both destructors would close the same number, which may by then
    // belong to another open file.
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() { Reset(); }

void Descriptor::Reset() {
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = -1;
}

}  // namespace platform
