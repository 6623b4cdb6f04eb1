/*
 * Builds a find dialog or a find-and-replace dialog around one TextFinder and reports the results
 * in Dialogs message boxes. The constructor lays out the search field, plus a replacement field in
 * Replace mode, two option boxes and a column of buttons, and wires each button to findNext,
 * replace or replaceAll. Each of these commands does nothing on an empty search text. Otherwise it
 * first emits searchChanged with the current text and options, then calls the finder. The static
 * findNextReporting holds the shared reporting for one search step, so it can also run without a
 * dialog.
 */
#include "richtext/widgets/FindReplaceDialog.h"

#include "desktop/Dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rt {

namespace {

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // With auto-default off, a button does not become the Enter target when it gets focus, so
    // Enter keeps going to the single button marked default.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Builds the summary shown after replace-all. The second line appears only when refused is
// positive: replaced 3 and refused 0 gives one line with 3, while replaced 3 and refused 2 adds a
// second line with 2.
QString FindReplaceDialog::replacedText(int replaced, int refused)
{
    QString text = QStringLiteral("Заменено: %1.").arg(replaced);
    if (refused > 0)
        text += QStringLiteral("\nНе заменено в защищённом тексте: %1.").arg(refused);
    return text;
}

FindReplaceDialog::FindReplaceDialog(Mode mode, TextFinder& finder, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_finder(finder), m_dialogs(dialogs)
{
    setObjectName(mode == Mode::Find ? QStringLiteral("FindDialog") : QStringLiteral("ReplaceDialog"));
    setWindowTitle(mode == Mode::Find ? findCaption() : replaceCaption());

    auto* fields = new QFormLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindEdit"));
    fields->addRow(QStringLiteral("&Найти:"), m_find);
    // In Find mode m_replace, m_replaceButton and m_replaceAllButton stay null; replacementText
    // and updateButtons check for that.
    if (mode == Mode::Replace) {
        m_replace = new QLineEdit(this);
        m_replace->setObjectName(QStringLiteral("ReplaceEdit"));
        fields->addRow(QStringLiteral("&Заменить на:"), m_replace);
    }
    m_matchCase = new QCheckBox(QStringLiteral("С учётом &регистра"), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCaseBox"));
    m_wholeWord = new QCheckBox(QStringLiteral("Только &слово целиком"), this);
    m_wholeWord->setObjectName(QStringLiteral("WholeWordBox"));
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_matchCase);
    left->addWidget(m_wholeWord);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    m_findButton = makeButton(QStringLiteral("Найти &далее"), QStringLiteral("FindNextButton"), this);
    // Find next is the only default button, so pressing Enter in either line edit runs findNext.
    m_findButton->setDefault(true);
    buttons->addWidget(m_findButton);
    connect(m_findButton, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    if (mode == Mode::Replace) {
        m_replaceButton = makeButton(QStringLiteral("&Заменить"), QStringLiteral("ReplaceButton"), this);
        m_replaceAllButton =
            makeButton(QStringLiteral("Заменить &все"), QStringLiteral("ReplaceAllButton"), this);
        buttons->addWidget(m_replaceButton);
        buttons->addWidget(m_replaceAllButton);
        connect(m_replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::replace);
        connect(m_replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    }
    auto* close = makeButton(QStringLiteral("Закрыть"), QStringLiteral("CloseButton"), this);
    buttons->addWidget(close);
    buttons->addStretch();
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // Buttons follow the search text from now on; the direct call sets their first state, because
    // textChanged has not fired for the empty field.
    connect(m_find, &QLineEdit::textChanged, this, &FindReplaceDialog::updateButtons);
    updateButtons();
}

void FindReplaceDialog::setSearch(const QString& text, const TextFinder::Options& options)
{
    m_find->setText(text);
    // Selecting the preloaded text lets the user type over it at once.
    m_find->selectAll();
    m_matchCase->setChecked(options.matchCase);
    m_wholeWord->setChecked(options.wholeWord);
}

QString FindReplaceDialog::searchText() const
{
    return m_find->text();
}

QString FindReplaceDialog::replacementText() const
{
    // Find mode has no replacement field and yields a null string.
    return m_replace ? m_replace->text() : QString();
}

TextFinder::Options FindReplaceDialog::options() const
{
    // Brace initialisation fills fields in declaration order, so this relies on matchCase and
    // wholeWord being the first two fields of Options, in that order.
    return TextFinder::Options{m_matchCase->isChecked(), m_wholeWord->isChecked()};
}

void FindReplaceDialog::updateButtons()
{
    // Every command button needs a non-empty search text; in Find mode only the find button
    // exists.
    const bool any = !m_find->text().isEmpty();
    m_findButton->setEnabled(any);
    if (m_replaceButton) {
        m_replaceButton->setEnabled(any);
        m_replaceAllButton->setEnabled(any);
    }
}

TextFinder::Found FindReplaceDialog::findNextReporting(TextFinder& finder, Dialogs& dialogs, QWidget* parent,
                                                       const QString& text,
                                                       const TextFinder::Options& options)
{
    // Outcomes other than AfterWrap and No produce no message; the caller gets the finder's result
    // unchanged.
    const TextFinder::Found found = finder.findNext(text, options);
    if (found == TextFinder::Found::AfterWrap)
        dialogs.message(parent, Dialogs::Icon::Information, findCaption(), wrappedText());
    else if (found == TextFinder::Found::No)
        dialogs.message(parent, Dialogs::Icon::Information, findCaption(), notFoundText(text));
    return found;
}

void FindReplaceDialog::findNext()
{
    // The same rule as updateButtons, repeated because these methods are public and can be called
    // while the buttons are disabled.
    if (searchText().isEmpty())
        return;
    // Emitted before searching, so the stored search is updated even when nothing is found.
    Q_EMIT searchChanged(searchText(), options());
    findNextReporting(m_finder, m_dialogs, this, searchText(), options());
}

void FindReplaceDialog::replace()
{
    if (searchText().isEmpty())
        return;
    Q_EMIT searchChanged(searchText(), options());
    // A Refused result gives a warning; whatever the outcome, the search then moves on to the next
    // match.
    const TextFinder::Replaced done = m_finder.replaceSelection(searchText(), replacementText(), options());
    if (done == TextFinder::Replaced::Refused)
        m_dialogs.message(this, Dialogs::Icon::Warning, replaceCaption(), refusedText());
    findNextReporting(m_finder, m_dialogs, this, searchText(), options());
}

void FindReplaceDialog::replaceAll()
{
    if (searchText().isEmpty())
        return;
    Q_EMIT searchChanged(searchText(), options());
    const TextFinder::ReplaceAllResult result =
        m_finder.replaceAll(searchText(), replacementText(), options());
    // The not-found message appears only when nothing was replaced or refused. Replaced 0 and
    // refused 2 still shows the summary, with a count of 0 and a refused line of 2.
    if (result.replaced == 0 && result.refused == 0)
        m_dialogs.message(this, Dialogs::Icon::Information, replaceCaption(), notFoundText(searchText()));
    else
        m_dialogs.message(this, Dialogs::Icon::Information, replaceCaption(),
                          replacedText(result.replaced, result.refused));
}

} // namespace rt
