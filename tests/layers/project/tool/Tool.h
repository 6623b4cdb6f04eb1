#pragma once

#include "side/Side.h"
#include "top/Top.h"
