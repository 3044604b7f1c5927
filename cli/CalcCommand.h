#pragma once

#include <QStringList>

namespace vorlan {

// vorlan calc [--decimal-separator SEP] [--db D] [--dv 'NAME=FORMULA;SIGN;IDTAB']...
//             [--] FORMULA [NAME=VALUE]...
// args are the arguments after "calc". Prints the calculator's result text and a newline;
// returns 0 whatever that text is, 2 on a usage error, 1 when the database fails.
int runCalcCommand(const QStringList &args);

} // namespace vorlan
