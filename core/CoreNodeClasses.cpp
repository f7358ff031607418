#include "core/CoreNodeClasses.h"

void registerCoreNodeClasses() {}
