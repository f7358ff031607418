#pragma once
// The process-wide tables behind the look of nodes.

// Loads the program's named colours and the installed font families; once at
// start-up, after the application object exists and font substitutions are set.
void initLookTables();
