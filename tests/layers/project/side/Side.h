/*
 * Declares side(), defined in Side.cpp to return the constant 2.
 */
#pragma once

int side();
