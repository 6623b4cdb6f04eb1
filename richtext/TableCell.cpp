/*
 * Each cell owns its own QTextDocument, created with zero document margin.
 */
#include "TableCell.h"

#include <QTextDocument>

namespace rt {

TableCell::TableCell() : m_doc(std::make_unique<QTextDocument>())
{
    m_doc->setDocumentMargin(0);
}

TableCell::~TableCell() = default;

} // namespace rt
