/*
 * Defines side(), which returns the constant 2 and calls nothing.
 */
#include "side/Side.h"

int side()
{
    return 2;
}
