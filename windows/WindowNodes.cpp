#include "windows/WindowNodes.h"

#include "windows/actions/ActionNodeClasses.h"

void registerWindowNodeClasses()
{
    registerActionNodeClasses();
}
