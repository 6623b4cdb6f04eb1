/*
 * Declares mid(), which Mid.cpp defines as base()'s value.
 */
#pragma once

int mid();
