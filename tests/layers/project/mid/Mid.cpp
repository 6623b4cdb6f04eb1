/*
 * Defines mid() by returning base(), so it too yields 1.
 */
#include "Mid.h"
#include "base/Base.h"
#include "mid_generated.h"

int mid()
{
    return base();
}
