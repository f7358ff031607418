#pragma once
// What the loaded module shows and keeps: its question box, and the trust
// file in the etc directory beside the test program, which is where the
// client tells the module it lives.

#include <QString>

class QMessageBox;

// The open "RSH Authentication" box, or null.
QMessageBox* promptBox();
QString programTrustFile();
