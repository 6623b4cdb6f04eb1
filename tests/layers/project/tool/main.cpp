/*
 * Exit code is top() plus side(): 3 + 2 = 5.
 */
#include "Tool.h"

int main()
{
    return top() + side();
}
