#pragma once

#include "richtext/model/Document.h"

#include <QObject>
#include <QString>

class Dialogs;
class QPushButton;
class QToolBar;
class QWidget;
class TForm13;

namespace rt {
class EditActions;
class FlowEditorTarget;
class FormatActions;
} // namespace rt

// The title template editor: the controls of the title template window
// (explanation panel, formatting bar `ToolBar3`, "Сбросить настройки
// шаблона", "OK", "Отмена") around the card's template held by TForm13, and
// the lock that keeps the template's wording intact. While the window is
// open the template editor is locked: the caret and the selection work, and
// the formatting commands restyle the selection, but typing, deleting,
// pasting, dropping and input methods change nothing. While the window is
// closed the editor is writable again (the program loads templates into it).
//
// "Отмена" returns the template to the state it had when the window was
// opened; the reset loads the default template of the data directory.
// Restyling and the reset change the card's template, so the card has
// unsaved changes after them; "Отмена" takes that back too. The window is
// application-modal: the card it edits cannot be replaced while it is open.
class TitleTemplateEditor : public QObject
{
    Q_OBJECT

public:
    // `defaultTemplate` is the data directory's "Title.tmp".
    TitleTemplateEditor(TForm13& form, Dialogs& dialogs, const QString& defaultTemplate,
                        QObject* parent = nullptr);
    ~TitleTemplateEditor() override;

    TForm13& form() const { return m_form; }
    QWidget* Panel1 = nullptr;      // explanation panel
    QToolBar* ToolBar3 = nullptr;   // formatting bar
    QPushButton* Button1 = nullptr; // "Сбросить настройки шаблона"
    QPushButton* BitBtn2 = nullptr; // "OK"
    QPushButton* BitBtn1 = nullptr; // "Отмена"
    rt::EditActions& editActions() const { return *m_edit; }
    rt::FormatActions& formatActions() const { return *m_format; }

    // "Настройка шаблона титульного листа": locks the template editor,
    // remembers the template for "Отмена" and shows the window; when it is
    // open already, only brings it up.
    void open();

    // "OK": closes; the restyled template stays the card's template.
    void BitBtn2Click();
    // "Отмена": closes and puts back the template as it was on opening.
    void BitBtn1Click();
    // "Сбросить настройки шаблона": after a Yes, the default template. When
    // that cannot be read the user is told and the template is kept.
    void Button1Click();

    // The template as it was when the window was last opened.
    const rt::Document& snapshot() const { return m_snapshot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPanel();
    QWidget* buildButtons();
    // Every way of closing: the editor is writable again.
    void FormClose();

    TForm13& m_form;
    Dialogs& m_dialogs;
    QString m_defaultTemplate;
    rt::FlowEditorTarget* m_target = nullptr;
    rt::EditActions* m_edit = nullptr;
    rt::FormatActions* m_format = nullptr;
    rt::Document m_snapshot;
    bool m_snapshotModified = false;
};
