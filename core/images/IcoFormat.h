#pragma once
// The client's reader and writer of Windows icon files ("ICO") in Qt's image
// input and output.

// Registers the ICO format with its header pattern; the Monitor calls it once
// at start-up.
void registerIcoFormat();
