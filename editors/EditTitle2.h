#pragma once

#include "richtext/model/Document.h"

#include <QWidget>

namespace rt {
class FlowEditor;
}

// TForm13 (a legacy name, docs/NAMES.md): the title template window.
// The title page template window. It holds the current card's title
// template for the whole run in its visible editor `RichViewEdit1` (start-up,
// New and Open load it; saving stores it as the card's "Title.rvf"), and
// the hidden work copy `RichViewEdit2` in which the composition of the
// general view fills the placeholders. The window is created once at
// start-up and only shown and hidden afterwards.
class TForm13 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kClientWidth = 1008;
    static constexpr int kClientHeight = 597;

    explicit TForm13(QWidget* parent = nullptr);
    ~TForm13() override;

    rt::FlowEditor* RichViewEdit1 = nullptr; // the card's title template
    rt::FlowEditor* RichViewEdit2 = nullptr; // the composition's work copy (never shown)

    // Loading the template: the editor is cleared and gets the built-in
    // styles, then the file is read into it. A missing or unreadable file
    // leaves the editor empty (the title part of the general view is then
    // empty) and returns false; `error` says why.
    bool LoadTemplate(const QString& path, QString* error = nullptr);
    // The same with a document already read (a card's "Title.rvf").
    void LoadTemplate(const rt::Document& document);

    // The template as the editor holds it now, restyling included.
    rt::Document templateDocument() const;

    // The composed title part, as the composition leaves it.
    void setWorkCopy(const rt::Document& document);
    rt::Document workCopy() const;
};
