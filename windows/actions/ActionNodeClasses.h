#pragma once

// Registers the dialog, action and action-default node classes and installs
// the local actions as the View's services.
void registerActionNodeClasses();
