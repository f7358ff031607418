#include "fields/FieldNodes.h"

void registerFieldNodeClasses()
{}
