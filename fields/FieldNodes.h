#pragma once

// Registers the node classes of fields, decorations and record lists with the node factory.
void registerFieldNodeClasses();
