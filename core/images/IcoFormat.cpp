#include "core/images/IcoFormat.h"

void registerIcoFormat()
{
    // Qt's own ico plug-in reads icon files until the client's codec is in.
}
