/*
 * Declares base(), which Base.cpp defines to return 1.
 */
#pragma once

int base();
