#pragma once

// Registers the node classes of the core (styles) with the node factory.
void registerCoreNodeClasses();
