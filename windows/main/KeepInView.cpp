#include "windows/main/KeepInView.h"

int keepInViewDelta(int start, int length, int view, int margin)
{
    if (start + length > view)
        return length < view ? view - length - start - margin : margin - start;
    if (start < 0)
        return margin - start;
    return 0;
}
