/*
 * Holds two rich-text editors in one window. The visible editor keeps the title template and is
 * the only widget in the layout. The hidden editor is a child of the window but not in the layout,
 * and serves as a work copy: documents are loaded into it and read back, and it is never shown.
 * Loading from a file reads an rt::Document first and then hands it to the visible editor.
 */
#include "EditTitle2.h"

#include "richtext/formats/DocumentReader.h"
#include "richtext/widgets/FlowEditor.h"

#include <QFile>
#include <QVBoxLayout>

TForm13::TForm13(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Редактирование шаблона титульного листа"));
    resize(kClientWidth, kClientHeight);

    RichViewEdit1 = new rt::FlowEditor(this);
    RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
    RichViewEdit2 = new rt::FlowEditor(this);
    RichViewEdit2->setObjectName(QStringLiteral("RichViewEdit2"));
    // Kept hidden and outside the layout, so it takes no space in the window.
    RichViewEdit2->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichViewEdit1);
}

TForm13::~TForm13() = default;

bool TForm13::LoadTemplate(const QString& path, QString* error)
{
    // Cleared before the file is opened, so that a failed open or read leaves the editor empty
    // rather than holding the previous template.
    RichViewEdit1->clearDocument();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // `error` is optional; with a null pointer the reason is simply dropped.
        if (error)
            *error = QStringLiteral("Не удалось открыть шаблон титульного листа «%1»: %2")
                         .arg(path, file.errorString());
        return false;
    }
    rt::Document document;
    rt::DocumentReader reader;
    if (!reader.read(&file, document)) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    RichViewEdit1->loadDocument(document);
    return true;
}

// Does not clear first; the editor gets the document as it is.
void TForm13::LoadTemplate(const rt::Document& document)
{
    RichViewEdit1->loadDocument(document);
}

rt::Document TForm13::templateDocument() const
{
    return RichViewEdit1->toDocument();
}

void TForm13::setWorkCopy(const rt::Document& document)
{
    RichViewEdit2->loadDocument(document);
}

rt::Document TForm13::workCopy() const
{
    return RichViewEdit2->toDocument();
}
