/*
 * Declares top(), which Top.cpp defines as three layers' sum, 3.
 */
#pragma once

int top();
