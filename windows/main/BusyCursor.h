#pragma once
// The wait cursor over the applications' windows. Busy and idle arrive from
// several places and in any order (runtime status, the pointer entering and
// leaving, a root going away); one process-wide flag keeps Qt's override
// cursor stack balanced: at most one wait cursor is ever pushed.

namespace BusyCursor {
void set();
void restore();
bool isSet();
} // namespace BusyCursor
