/*
 * Converts positions between a cell's document and its soft-hyphenated display copy, using the
 * sorted list of hyphenation points.
 */
#include "richtext/widgets/TableCell.h"

#include <QTextDocument>

#include <algorithm>

namespace rt {

TableCell::TableCell() : m_doc(std::make_unique<QTextDocument>())
{
    m_doc->setDocumentMargin(0);
}

TableCell::~TableCell() = default;

int TableCell::shownPosition(int documentPosition) const
{
    // Adds one for each soft hyphen at or before the position. With softHyphens {3, 7}: 2 stays 2,
    // 3 becomes 4 and 7 becomes 9.
    return documentPosition + int(std::upper_bound(softHyphens.begin(), softHyphens.end(), documentPosition) -
                                  softHyphens.begin());
}

int TableCell::documentPosition(int shownPosition) const
{
    // The k-th soft hyphen stands at softHyphens[k] + k in the copy.
    std::size_t lo = 0, hi = softHyphens.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (softHyphens[mid] + int(mid) < shownPosition)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo is the number of soft hyphens shown before shownPosition. With {3, 7}, shown 4 gives 3,
    // shown 9 gives 7, and shown 3 (the hyphen itself) gives 3.
    return shownPosition - int(lo);
}

} // namespace rt
