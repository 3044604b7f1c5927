#include "HostApplication.h"

namespace vorlan {
HostApplication::~HostApplication() = default;
}
