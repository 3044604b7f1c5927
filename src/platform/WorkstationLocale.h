#pragma once

namespace vorlan {

// Makes the application's locale the workstation's: the system's, or Russian when the system
// gives none (the C/POSIX locale). Dates, month names and numbers then read as the user
// expects. A locale the application already chose stays. Call it before any window or number
// text is made: NumberFormat keeps the separator it first sees (unless one is forced).
void useWorkstationLocale();

} // namespace vorlan
