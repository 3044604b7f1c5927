/*
 * Defines the virtual destructor out of line, so the vtable is emitted here.
 */
#include "platform/HostApplication.h"

namespace vorlan {
HostApplication::~HostApplication() = default;
}
