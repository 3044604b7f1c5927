#pragma once

#include "platform/Connection.h"

namespace vorlan {

// A command refused because the order may not be written (its sale document was posted since
// it was loaded): nothing was written.
class OrderRefused : public DbError
{
public:
    using DbError::DbError;
};

} // namespace vorlan
