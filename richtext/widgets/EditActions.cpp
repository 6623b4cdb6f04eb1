/*
 * Builds one QAction per Id, stores it in an array indexed by that Id, and wires each action to a
 * command that reaches the editor only through EditorTarget. updateStates recomputes every enabled
 * and checked state from the target; it runs once at construction and again on each stateChanged.
 * The search text and options outlive the find dialogs so that "Найти далее" can repeat them, and
 * the last directory is shared by the picture and file dialogs. Commands that open a dialog emit
 * dialogFinished with their action once the dialog has closed, whether or not it was accepted.
 */
#include "richtext/widgets/EditActions.h"

#include "desktop/Dialogs.h"
#include "richtext/formats/InsertedFile.h"
#include "richtext/formats/PictureFile.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/ActionIcons.h"
#include "richtext/widgets/EditorTarget.h"
#include "richtext/widgets/FindReplaceDialog.h"
#include "richtext/widgets/HyperlinkDialog.h"
#include "richtext/widgets/LinkOpener.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/SpellingDialog.h"
#include "richtext/widgets/SymbolDialog.h"
#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/TablePropertiesDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace rt {

namespace {

// The main cells the cell commands act on: the selected cells, or the cell
// being edited.
QList<CellPos> cellsOf(const TableEditor* table)
{
    // A null table means a flow editor, which has no cells, so every cell command stays disabled.
    if (!table)
        return {};
    // A cell selection takes precedence over the cell being edited.
    if (table->hasCellSelection())
        return table->selectedCells();
    if (table->isEditing())
        return {table->currentCell()};
    // A table with neither a selection nor an edited cell yields no cells, and updateStates then
    // disables the vertical-alignment actions.
    return {};
}

// The hyperlink range around a caret standing in one: [from, to) and href.
struct LinkRange
{
    // from and to stay -1 when there is no link; callers test for an empty href rather than the
    // positions.
    int from = -1;
    int to = -1;
    QString href;
};

// Walks the fragments of the caret's block and joins neighbouring fragments with the same href
// into one run. The run containing the caret is returned, with both ends inclusive, so a caret
// just before or after a link still counts. Example: "ab" with href x at 10..12, a bold "cd" with
// x at 12..14, then plain "e". With the caret at 13, the run grows to {10, 14, x} and is returned
// when "e" is reached.
LinkRange linkAround(const QTextCursor& caret)
{
    const int pos = caret.position();
    LinkRange run;
    for (auto it = caret.block().begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QString href = f.charFormat().anchorHref();
        // Fragments join only when they touch (run.to equals the fragment's start). Two adjacent
        // links with different hrefs stay separate runs.
        if (!href.isEmpty() && href == run.href && run.to == f.position()) {
            run.to += f.length(); // one link split by formatting
            continue;
        }
        // The finished run is checked before it is replaced. At a boundary shared by two links,
        // the earlier link wins.
        if (!run.href.isEmpty() && run.from <= pos && pos <= run.to)
            return run;
        // A fragment without a link resets the run, so a later link starts fresh.
        run = href.isEmpty() ? LinkRange() : LinkRange{f.position(), f.position() + f.length(), href};
    }
    // The block's last run never reaches the check inside the loop, so it is tested here.
    if (!run.href.isEmpty() && run.from <= pos && pos <= run.to)
        return run;
    return LinkRange();
}

} // namespace

// m_finder searches the same target. Every Id is passed to make before action(id) is used below; a
// slot that was never made would hold nullptr.
EditActions::EditActions(EditorTarget& target, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_target(target), m_dialogs(dialogs), m_finder(target)
{
    make(Undo, QStringLiteral("&Отменить"), QStringLiteral("edit-undo"), QStringLiteral("Отменить"),
         QKeySequence(QStringLiteral("Ctrl+Z")));
    make(Redo, QStringLiteral("&Повторить"), QStringLiteral("edit-redo"), QStringLiteral("Повторить"),
         QKeySequence(QStringLiteral("Ctrl+Y")));
    make(Cut, QStringLiteral("Вы&резать"), QStringLiteral("edit-cut"), QStringLiteral("Вырезать"),
         QKeySequence(QStringLiteral("Ctrl+X")));
    make(Copy, QStringLiteral("&Копировать"), QStringLiteral("edit-copy"), QStringLiteral("Копировать"),
         QKeySequence(QStringLiteral("Ctrl+C")));
    make(Paste, QStringLiteral("Вст&авить"), QStringLiteral("edit-paste"), QStringLiteral("Вставить"),
         QKeySequence(QStringLiteral("Ctrl+V")));
    make(SelectAll, QStringLiteral("Выделить &всё"), QStringLiteral("edit-select-all"),
         QStringLiteral("Выделить всё"), QKeySequence(QStringLiteral("Ctrl+A")));
    make(InsertPicture, QStringLiteral("&Рисунок..."), QStringLiteral("insert-image"),
         QStringLiteral("Вставить изображение"));
    make(InsertHyperlink, QStringLiteral("&Гиперссылка..."), QStringLiteral("insert-link"),
         QStringLiteral("Вставить гиперссылку"), QKeySequence(QStringLiteral("Ctrl+K")));
    make(InsertParagraphSign, QStringLiteral("Знак &параграфа"), QStringLiteral("sovarel-paragraph-sign"),
         QStringLiteral("Вставить значёк параграфа"));
    make(InsertSymbol, QStringLiteral("&Символ..."), QStringLiteral("sovarel-insert-symbol"),
         QStringLiteral("Вставить символ"));
    make(InsertFile, QStringLiteral("&Файл..."), QStringLiteral("document-import"),
         QStringLiteral("Вставить файл"));
    make(Find, QStringLiteral("&Найти..."), QStringLiteral("edit-find"), QStringLiteral("Найти"),
         QKeySequence(QStringLiteral("Ctrl+F")));
    make(FindNext, QStringLiteral("Найти &далее"), QStringLiteral("edit-find"), QStringLiteral("Найти далее"),
         QKeySequence(QStringLiteral("F3")));
    make(Replace, QStringLiteral("&Заменить..."), QStringLiteral("edit-find-replace"),
         QStringLiteral("Найти и заменить"), QKeySequence(QStringLiteral("Ctrl+H")));
    make(VAlignDefault, QStringLiteral("По &умолчанию"), QStringLiteral("sovarel-valign-default"),
         QStringLiteral("Вертикальное выравнивание по умолчанию"));
    make(VAlignTop, QStringLiteral("По &верхнему краю"), QStringLiteral("format-align-vertical-top"),
         QStringLiteral("Вертикальное выравниваие по верхнему краю"));
    make(VAlignMiddle, QStringLiteral("По &середине"), QStringLiteral("format-align-vertical-center"),
         QStringLiteral("Вертикальное выравнивание по середине"));
    make(VAlignBottom, QStringLiteral("По &нижнему краю"), QStringLiteral("format-align-vertical-bottom"),
         QStringLiteral("Вертикальное выравнивание по нижнему краю"));
    make(ShowSpecialCharacters, QStringLiteral("Непечатаемые &знаки"), QStringLiteral("sovarel-show-marks"),
         QStringLiteral("Показать символ конца строки"));
    make(Spelling, QStringLiteral("Проверка &орфографии..."), QStringLiteral("tools-check-spelling"),
         QStringLiteral("Проверка орфографии"), QKeySequence(QStringLiteral("F7")));
    make(TableProperties, QStringLiteral("Настройка границ и фона"),
         QStringLiteral("sovarel-table-properties"), QStringLiteral("Настройка границ и фона"));
    make(DeleteSelectedRows, QStringLiteral("Удалить выделенные строки"),
         QStringLiteral("edit-table-delete-row"), QStringLiteral("Удалить выделенные строки"));

    // The group is exclusive, so checking one alignment unchecks the others. updateStates relies
    // on this when it checks only the matching action.
    m_valignGroup = new QActionGroup(this);
    for (Id id : {VAlignDefault, VAlignTop, VAlignMiddle, VAlignBottom}) {
        action(id)->setCheckable(true);
        m_valignGroup->addAction(action(id));
    }
    action(ShowSpecialCharacters)->setCheckable(true);

    connect(action(Undo), &QAction::triggered, this, [this] { m_target.undo(); });
    connect(action(Redo), &QAction::triggered, this, [this] { m_target.redo(); });
    connect(action(Cut), &QAction::triggered, this, [this] { m_target.cut(); });
    connect(action(Copy), &QAction::triggered, this, [this] { m_target.copy(); });
    connect(action(Paste), &QAction::triggered, this, [this] { m_target.paste(); });
    connect(action(SelectAll), &QAction::triggered, this, [this] { m_target.selectAll(); });
    connect(action(InsertPicture), &QAction::triggered, this, &EditActions::insertPicture);
    connect(action(InsertHyperlink), &QAction::triggered, this, &EditActions::insertHyperlink);
    connect(action(InsertParagraphSign), &QAction::triggered, this, &EditActions::insertParagraphSign);
    connect(action(InsertSymbol), &QAction::triggered, this, &EditActions::insertSymbol);
    connect(action(InsertFile), &QAction::triggered, this, &EditActions::insertFile);
    connect(action(Find), &QAction::triggered, this, &EditActions::find);
    connect(action(FindNext), &QAction::triggered, this, &EditActions::findNext);
    connect(action(Replace), &QAction::triggered, this, &EditActions::replace);
    connect(action(VAlignDefault), &QAction::triggered, this, [this] { setCellVAlign(VAlign::Default); });
    connect(action(VAlignTop), &QAction::triggered, this, [this] { setCellVAlign(VAlign::Top); });
    connect(action(VAlignMiddle), &QAction::triggered, this, [this] { setCellVAlign(VAlign::Middle); });
    connect(action(VAlignBottom), &QAction::triggered, this, [this] { setCellVAlign(VAlign::Bottom); });
    // ShowSpecialCharacters reacts to toggled rather than triggered. updateStates blocks this
    // signal when it mirrors the target's state.
    connect(action(ShowSpecialCharacters), &QAction::toggled, this,
            [this](bool on) { m_target.setShowSpecialCharacters(on); });
    connect(action(Spelling), &QAction::triggered, this, &EditActions::checkSpelling);
    connect(action(TableProperties), &QAction::triggered, this, &EditActions::editTableProperties);
    connect(action(DeleteSelectedRows), &QAction::triggered, this, &EditActions::deleteSelectedRows);

    // The link opener is parented to this object and uses the same target and dialogs.
    m_links = new LinkOpener(target, dialogs, this);
    connect(&target, &EditorTarget::stateChanged, this, &EditActions::updateStates);
    // The first sync; stateChanged has not fired yet, so without this call the actions would start
    // out enabled regardless of the editor.
    updateStates();
}

EditActions::~EditActions() = default;

// Creates an action parented to this object and stores it in the slot for id. An empty tip or an
// empty shortcut is not set on the action.
QAction* EditActions::make(Id id, const QString& text, const QString& icon, const QString& tip,
                           const QKeySequence& shortcut)
{
    auto* a = new QAction(ActionIcons::icon(icon), text, this);
    if (!tip.isEmpty())
        a->setToolTip(tip);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    m_actions[std::size_t(id)] = a;
    return a;
}

void EditActions::setSpellChecker(SpellChecker* checker)
{
    // m_checker is a QPointer, so it reads null once the checker is destroyed. checkSpelling then
    // reports that spelling is unavailable.
    m_checker = checker;
}

void EditActions::updateStates()
{
    // The insert commands need a caret that may be typed into; a locked flow editor, or a table
    // with no edited cell, disables all five.
    const bool canType = m_target.canType();
    // "Text exists" means the target offers at least one searchable document; this gates
    // select-all, find and spelling.
    const bool hasText = m_target.searchDocumentCount() > 0;
    TableEditor* table = m_target.table();
    const QList<CellPos> cells = cellsOf(table);

    action(Undo)->setEnabled(m_target.canUndo());
    action(Redo)->setEnabled(m_target.canRedo());
    action(Cut)->setEnabled(m_target.canCut());
    action(Copy)->setEnabled(m_target.hasSelection());
    action(Paste)->setEnabled(m_target.canPaste());
    action(SelectAll)->setEnabled(hasText);
    for (Id id : {InsertPicture, InsertHyperlink, InsertParagraphSign, InsertSymbol, InsertFile})
        action(id)->setEnabled(canType);
    action(Find)->setEnabled(hasText);
    action(FindNext)->setEnabled(hasText);
    // Replace also needs permission to change the whole text.
    action(Replace)->setEnabled(hasText && m_target.canChangeText());
    action(Spelling)->setEnabled(hasText);

    const bool cellCommands = table && !cells.isEmpty();
    for (Id id : {VAlignDefault, VAlignTop, VAlignMiddle, VAlignBottom})
        action(id)->setEnabled(cellCommands);
    if (cellCommands) {
        // The checked alignment mirrors the first cell only; other selected cells may differ. Any
        // value other than Top, Middle or Bottom shows as Default.
        const VAlign v = table->cellProperties(cells.first().row, cells.first().col).valign;
        action(v == VAlign::Top      ? VAlignTop
               : v == VAlign::Middle ? VAlignMiddle
               : v == VAlign::Bottom ? VAlignBottom
                                     : VAlignDefault)
            ->setChecked(true);
    }
    action(TableProperties)->setEnabled(table && table->hasTable());
    action(DeleteSelectedRows)->setEnabled(table && table->hasCellSelection());
    {
        // Blocking signals keeps this setChecked from emitting toggled, which would call
        // setShowSpecialCharacters back on the target.
        const QSignalBlocker blocker(action(ShowSpecialCharacters));
        action(ShowSpecialCharacters)->setChecked(m_target.showsSpecialCharacters());
    }
}

void EditActions::insertParagraphSign()
{
    // Like the other insert commands, this returns before the undo group opens when there is
    // nowhere to type.
    RichTextEdit* editor = m_target.typingEditor();
    if (!editor)
        return; // the caret is not in the text (no cell is edited)
    // Focus goes back to the editor first so the keyboard lands there after a menu or toolbar
    // click. The insertion of "§" is then wrapped in its own undo group.
    m_target.focusEditor();
    m_target.beginUndoGroup();
    editor->insertTypedText(QStringLiteral("\u00A7"));
    m_target.endUndoGroup();
}

void EditActions::insertPicture()
{
    // Without a typing editor, no dialog is shown and dialogFinished is not emitted.
    if (!m_target.typingEditor())
        return;
    Dialogs::FileRequest request;
    request.caption = QStringLiteral("Вставить изображение");
    request.directory = m_lastDirectory;
    request.filters = {PictureFile::filter(), QStringLiteral("Все файлы (*)")};
    const auto answer = m_dialogs.openFile(m_target.widget(), request);
    if (answer) {
        // The chosen folder is remembered for the next picture or file dialog.
        m_lastDirectory = QFileInfo(answer->path).absolutePath();
        insertPictureFile(answer->path);
    }
    // Emitted after a cancelled dialog too.
    Q_EMIT dialogFinished(action(InsertPicture));
}

bool EditActions::insertPictureFile(const QString& path)
{
    RichTextEdit* editor = m_target.typingEditor();
    if (!editor)
        return false;
    PictureFile picture;
    // A file that cannot be read is reported to the user with the reader's error text, and nothing
    // is inserted.
    if (!picture.read(path)) {
        m_dialogs.message(m_target.widget(), Dialogs::Icon::Warning, QStringLiteral("Вставить изображение"),
                          picture.errorString());
        return false;
    }
    m_target.focusEditor();
    return editor->insertPicture(picture.data(), picture.format(), picture.image());
}

// Edits the link under the caret when nothing is selected, otherwise links the selection. The
// dialog is prefilled with the text and the address found there.
void EditActions::insertHyperlink()
{
    RichTextEdit* editor = m_target.typingEditor();
    if (!editor)
        return;
    QTextCursor c = editor->textCursor();
    if (!c.hasSelection()) {
        // The caret in a link edits that link.
        const LinkRange link = linkAround(c);
        if (!link.href.isEmpty()) {
            c.setPosition(link.from);
            c.setPosition(link.to, QTextCursor::KeepAnchor);
        }
    }
    QString selected = c.selectedText();
    // selectedText uses U+2029 and U+2028 for line breaks; these become spaces so the text fits
    // the dialog's one-line field.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    selected.replace(QChar::LineSeparator, QLatin1Char(' '));
    QString href;
    if (c.hasSelection()) {
        QTextCursor probe(c.document());
        // charFormat reports the character before the cursor, so stepping one past the start reads
        // the first selected character.
        probe.setPosition(c.selectionStart() + 1);
        href = probe.charFormat().anchorHref();
    }

    HyperlinkDialog dialog(m_dialogs, m_target.widget());
    dialog.setLinkText(selected);
    dialog.setAddress(href);
    const bool accepted = m_dialogs.exec(&dialog) == QDialog::Accepted;
    // A cancelled dialog, or an empty address, changes nothing, though dialogFinished is still
    // emitted.
    if (accepted && !dialog.address().isEmpty()) {
        const QString text = dialog.linkText();
        const QString address = dialog.address();
        m_target.focusEditor();
        m_target.beginUndoGroup();
        // With only a caret, its format is kept so that typing after the new link can resume it.
        const QTextCharFormat before = c.hasSelection() ? QTextCharFormat() : c.charFormat();
        bool placed = true;
        int from = c.selectionStart();
        // The text is typed anew when there was no selection or the user edited it. Example: a
        // caret at 20 and the text "site" leave the caret at 24, so from is 20.
        if (!c.hasSelection() || text != selected) {
            editor->setTextCursor(c);
            placed = editor->insertTypedText(text);
            c = editor->textCursor();
            from = c.position() - int(text.size());
        }
        if (placed) {
            // When the selection was kept, c still spans it; otherwise c is the caret just after
            // the inserted text.
            const int to = c.hasSelection() ? c.selectionEnd() : c.position();
            QTextCursor link(c.document());
            link.setPosition(from);
            link.setPosition(to, QTextCursor::KeepAnchor);
            QTextCharFormat anchor;
            anchor.setAnchor(true);
            anchor.setAnchorHref(address);
            // Merging adds the anchor without dropping the fragment's other character formatting.
            link.mergeCharFormat(anchor);
            // The look of a link, through the style sheet.
            editor->setTextCursor(link);
            // Blue and underlined are applied as a style change on the link selection, through the
            // editor rather than as a raw char format.
            editor->applyTextChange([](TextStyle& s) {
                s.color = QColor(0, 0, 255);
                s.underline = true;
            });
            // Typing after the link goes on in the text's own format.
            QTextCursor after(c.document());
            after.setPosition(to);
            QTextCharFormat plain = before.isValid() ? before : after.charFormat();
            plain.setAnchor(false);
            plain.clearProperty(QTextFormat::AnchorHref);
            // Only when the link was typed at a bare caret does the caret get the earlier typing
            // format back, with the anchor stripped.
            if (before.isValid())
                after.setCharFormat(plain);
            // The caret ends just after the link with no selection.
            editor->setTextCursor(after);
        }
        m_target.endUndoGroup();
    }
    Q_EMIT dialogFinished(action(InsertHyperlink));
}

void EditActions::insertSymbol()
{
    RichTextEdit* editor = m_target.typingEditor();
    if (!editor)
        return;
    // The dialog opens on the font of the text at the caret.
    const QString family = m_target.currentTextStyle().family;
    SymbolDialog dialog(family, m_target.widget());
    if (m_dialogs.exec(&dialog) == QDialog::Accepted && !dialog.selectedText().isEmpty()) {
        const QString symbol = dialog.selectedText();
        const QString chosenFamily = dialog.selectedFamily();
        m_target.focusEditor();
        m_target.beginUndoGroup();
        // The font is changed only when the symbol was actually typed and the dialog named a font
        // other than the text's.
        if (editor->insertTypedText(symbol) && !chosenFamily.isEmpty() &&
            QFont(chosenFamily).family() != QFont(family).family()) {
            // A symbol of another font keeps that font; the text around it
            // does not.
            QTextCursor c = editor->textCursor();
            const int end = c.position();
            // The just-typed symbol is selected by stepping back its length in UTF-16 units, which
            // also covers a symbol made of a surrogate pair.
            c.setPosition(end - int(symbol.size()), QTextCursor::KeepAnchor);
            editor->setTextCursor(c);
            editor->applyTextChange([&](TextStyle& s) { s.family = chosenFamily; });
            c = editor->textCursor();
            // The caret returns to just after the symbol, with no selection.
            c.setPosition(end);
            editor->setTextCursor(c);
        }
        m_target.endUndoGroup();
    }
    Q_EMIT dialogFinished(action(InsertSymbol));
}

void EditActions::insertFile()
{
    if (!m_target.typingEditor())
        return;
    Dialogs::FileRequest request;
    request.caption = QStringLiteral("Вставить файл");
    request.directory = m_lastDirectory;
    request.filters = InsertedFile::filters();
    request.filters.append(QStringLiteral("Все файлы (*)"));
    const auto answer = m_dialogs.openFile(m_target.widget(), request);
    if (answer) {
        // Shares the remembered folder with the picture dialog.
        m_lastDirectory = QFileInfo(answer->path).absolutePath();
        insertFileAt(answer->path);
    }
    Q_EMIT dialogFinished(action(InsertFile));
}

// Reads the file and inserts it at the caret according to its kind. A read failure shows a warning
// and returns false, as does an unknown kind.
bool EditActions::insertFileAt(const QString& path)
{
    RichTextEdit* editor = m_target.typingEditor();
    if (!editor)
        return false;
    InsertedFile file;
    if (!file.read(path)) {
        m_dialogs.message(m_target.widget(), Dialogs::Icon::Warning, QStringLiteral("Вставить файл"),
                          file.errorString());
        return false;
    }
    m_target.focusEditor();
    switch (file.kind()) {
    case InsertedFile::Kind::Document: {
        // The document is built into a throwaway QTextDocument using its own styles, and then the
        // whole of it is inserted as one fragment.
        QTextDocument scratch;
        TextDocumentBuilder(file.document().styles).build(&scratch, file.document().body);
        QTextCursor all(&scratch);
        all.select(QTextCursor::Document);
        return editor->insertFragment(QTextDocumentFragment(all));
    }
    case InsertedFile::Kind::Html:
        return editor->insertFragment(QTextDocumentFragment::fromHtml(file.text()));
    case InsertedFile::Kind::Text:
        return editor->insertPlain(file.text());
    case InsertedFile::Kind::None:
        break;
    }
    return false;
}

void EditActions::setSearch(const QString& text, const TextFinder::Options& options)
{
    // Also connected to the search dialog's searchChanged, so whatever was last searched there is
    // what "Найти далее" repeats.
    m_searchText = text;
    m_searchOptions = options;
}

void EditActions::runSearchDialog(bool replace)
{
    QString initial = m_searchText;
    // caretEditor rather than typingEditor, so a selection in a locked editor still seeds the
    // search.
    if (const RichTextEdit* editor = m_target.caretEditor()) {
        const QString selected = editor->textCursor().selectedText();
        // A selection is used only when it is non-empty, at most 200 characters and within one
        // paragraph; otherwise the previous search text is kept.
        if (!selected.isEmpty() && selected.size() <= 200 && !selected.contains(QChar::ParagraphSeparator))
            initial = selected;
    }
    FindReplaceDialog dialog(replace ? FindReplaceDialog::Mode::Replace : FindReplaceDialog::Mode::Find,
                             m_finder, m_dialogs, m_target.widget());
    dialog.setSearch(initial, m_searchOptions);
    connect(&dialog, &FindReplaceDialog::searchChanged, this, &EditActions::setSearch);
    // The dialog is a local, so the searchChanged connection ends when it is destroyed on return.
    m_dialogs.exec(&dialog);
    Q_EMIT dialogFinished(action(replace ? Replace : Find));
}

void EditActions::find()
{
    runSearchDialog(false);
}

void EditActions::replace()
{
    // The same check as the action's enabled state, repeated for direct calls. When it fails, no
    // dialog opens and no signal is emitted.
    if (m_target.canChangeText())
        runSearchDialog(true);
}

void EditActions::findNext()
{
    // With nothing searched yet, the find dialog opens instead.
    if (m_searchText.isEmpty()) {
        find();
        return;
    }
    FindReplaceDialog::findNextReporting(m_finder, m_dialogs, m_target.widget(), m_searchText,
                                         m_searchOptions);
}

void EditActions::setCellVAlign(VAlign valign)
{
    TableEditor* table = m_target.table();
    const QList<CellPos> cells = cellsOf(table);
    if (cells.isEmpty())
        return;
    // The group object lives until the function returns, so it spans the whole modify bracket and
    // every cell change.
    TableEditor::UndoGroup group(table);
    table->BeginItemModify();
    for (const CellPos& p : cells)
        table->setCellVAlign(p.row, p.col, valign);
    table->EndItemModify();
    // Refreshed at once so the checked alignment follows the new value.
    updateStates();
}

void EditActions::checkSpelling()
{
    // Without a checker, the user is told that spelling is unavailable. A null spelling target
    // shows nothing. dialogFinished is emitted in every case.
    if (!m_checker) {
        m_dialogs.message(m_target.widget(), Dialogs::Icon::Warning, SpellingDialog::caption(),
                          SpellingDialog::unavailableText());
    } else if (const auto spelling = m_target.spellingTarget()) {
        SpellingDialog::run(*m_checker, *spelling, m_dialogs, m_target.widget());
    }
    Q_EMIT dialogFinished(action(Spelling));
}

void EditActions::editTableProperties()
{
    TableEditor* table = m_target.table();
    if (!table || !table->hasTable())
        return;
    const QList<CellPos> cells = cellsOf(table);
    // The dialog is told whether any cells are chosen; with none, describe and apply get an empty
    // list.
    TablePropertiesDialog dialog(m_dialogs, !cells.isEmpty(), m_target.widget());
    dialog.setChoice(TablePropertiesDialog::describe(*table, cells));
    if (m_dialogs.exec(&dialog) == QDialog::Accepted)
        TablePropertiesDialog::apply(*table, cells, dialog.choice());
    Q_EMIT dialogFinished(action(TableProperties));
}

void EditActions::deleteSelectedRows()
{
    TableEditor* table = m_target.table();
    if (!table || !table->hasCellSelection())
        return;
    const QRect range = table->selectedRange();
    QList<int> rows;
    // Rows span the selection's bounding range, top to bottom inclusive, each kept only if the
    // filter allows it. Example: rows 2..4 with a filter rejecting 3 gives {2, 4}; if every row is
    // rejected, nothing is deleted.
    for (int r = range.top(); r <= range.bottom(); ++r) {
        if (!m_rowFilter || m_rowFilter(r))
            rows.append(r);
    }
    if (!rows.isEmpty())
        table->deleteRows(rows);
}

} // namespace rt
