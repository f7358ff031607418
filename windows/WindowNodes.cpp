#include "windows/WindowNodes.h"

void registerWindowNodeClasses()
{}
