#include "core/images/IcoFormat.h"

void registerIcoFormat()
{
    // Pending: the client's own ICO reader and writer; Qt's ico plug-in reads icon files meanwhile.
}
