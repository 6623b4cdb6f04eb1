/*
 * Defines inner() by returning base(); includes its header via relative path.
 */
#include "../inner/Inner.h"
#include "base/Base.h"

int inner()
{
    return base();
}
