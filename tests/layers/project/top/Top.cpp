/*
 * Defines top() as mid() + inner() + shell() = 1 + 1 + 1 = 3.
 */
#include "Top.h"
#include "base/Base.h"
#include "mid/Mid.h"
#include "mid/inner/Inner.h"
#include "shell/Shell.h"

int top()
{
    return mid() + inner() + shell();
}
