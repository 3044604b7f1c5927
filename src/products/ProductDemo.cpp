#include "ProductDemo.h"

namespace vorlan {

void createProductDemo(Connection &db)
{
    Transaction tx(db);
    tx.commit();
}

} // namespace vorlan
