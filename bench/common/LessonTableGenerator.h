#pragma once

#include "richtext/model/Document.h"

// Builds large lesson tables for the benchmarks and the performance checks:
// 11 columns, the three header rows of the shipped template layout, and
// `stages` stages of which every `twoRowEvery`-th has a second row, each
// body cell holding two or three paragraphs of Russian text.
namespace benchgen {

struct LessonTableShape
{
    int stages = 150;
    int twoRowEvery = 3;
    unsigned seed = 1;
};

rt::Document makeLessonTable(const LessonTableShape& shape = {});

// Merges a block: (row, col) becomes the main cell, the rest is covered.
void mergeBlock(rt::Table& table, int row, int col, int rowSpan, int colSpan);

} // namespace benchgen
