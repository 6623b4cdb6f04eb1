#pragma once

#include "richtext/model/Document.h"

#include <QString>

#include <functional>

// Small helpers for looking into title templates and composed documents.
namespace templatetest {

// The first text run holding `text`, searched through paragraphs and table
// cells; null when there is none.
inline const rt::TextItem* findRun(const rt::Body& body, const QString& text)
{
    for (const rt::Block& block : body) {
        if (block.isParagraph()) {
            for (const rt::Item& item : block.paragraph().items)
                if (const auto* run = std::get_if<rt::TextItem>(&item); run && run->text.contains(text))
                    return run;
        } else {
            for (const rt::Cell& cell : block.table().cells)
                if (const rt::TextItem* run = findRun(cell.body, text))
                    return run;
        }
    }
    return nullptr;
}

// The text style of the first run holding `text`; default-constructed when none.
inline rt::TextStyle styleOf(const rt::Document& doc, const QString& text)
{
    const rt::TextItem* run = findRun(doc.body, text);
    if (!run || run->styleNo < 0 || std::size_t(run->styleNo) >= doc.styles.text.size())
        return rt::TextStyle();
    return doc.styles.text[std::size_t(run->styleNo)];
}

} // namespace templatetest
