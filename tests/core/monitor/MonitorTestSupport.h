#pragma once
// Shared pieces of the Monitor tests: a monitor view whose
// administrator mode and font choice can be watched.

#include "tests/support/FreePorts.h"
#include "tests/support/TestMonitorView.h"

class WatchedMonitorView : public TestMonitorView
{
public:
    bool isAdmin() const override { return admin; }
    void fontChoice(QWidget* parent, bool) override { fontParent = parent; }

    bool admin = false;
    QWidget* fontParent = nullptr;
};
