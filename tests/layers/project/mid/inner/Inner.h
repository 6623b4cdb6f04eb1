/*
 * Declares inner(), defined in Inner.cpp as base()'s value, 1.
 */
#pragma once

int inner();
