#pragma once
// The shell's debug viewers, wired into the core's hooks: each connection gets a node viewer and
// each View a widget viewer, whose windows are made the first time a debug gesture asks for them.

void registerViewers();
