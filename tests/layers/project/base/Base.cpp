#include "Base.h"

#include <vector>

// #include "top/Top.h" in a comment is no include.
int base()
{
    return int(std::vector<int>(1).size());
}
