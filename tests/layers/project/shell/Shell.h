/*
 * Defines inline shell(), returning 1, and brings Top.h to includers.
 */
#pragma once

#include "top/Top.h"

inline int shell()
{
    return 1;
}
