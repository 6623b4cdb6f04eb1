/*
 * A modal walk through the misspelled words of a SpellingTarget. run() makes sure the checker is
 * loaded and that there is a first word to show. start() fixes the starting word and finds the
 * first hit. Each button handler moves m_offset past the current word, adjusting for any length
 * change, before advance() calls findNext() and showCurrent() again. findNext() walks from the
 * start to the last range, then wraps to range 0 and stops on reaching the start word.
 */
#include "richtext/widgets/SpellingDialog.h"

#include "desktop/Dialogs.h"
#include "richtext/spelling/SpellChecker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rt {

namespace {

// The context is cut at this many characters before and after the word, with an ellipsis marking
// each cut.
constexpr int kContextChars = 120; // shown on each side of the word
constexpr int kSuggestions = 10;

// The cursor tells the user to wait while dictionaries load or suggestions
// are looked up.
class WaitCursor
{
public:
    // The cursor is set on construction and restored on destruction, so a scope holds the busy
    // cursor exactly while a blocking call runs. Copying is deleted so that the cursor is never
    // restored twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Paragraph breaks, line breaks and tabs become spaces so the context reads as one line. The text
// is then escaped because it is fed to setHtml, so a "<" inside the text shows literally.
QString plainLine(QString text)
{
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text.toHtmlEscaped();
}

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Auto-default is off so that Enter triggers only the Replace button, which is made the
    // default.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void SpellingDialog::run(SpellChecker& checker, SpellingTarget& target, Dialogs& dialogs, QWidget* parent)
{
    // Loading blocks here under a wait cursor; any state other than Ready afterwards ends in the
    // warning.
    if (checker.state() == SpellChecker::State::Loading) {
        WaitCursor wait;
        checker.waitUntilLoaded();
    }
    if (checker.state() != SpellChecker::State::Ready) {
        dialogs.message(parent, Dialogs::Icon::Warning, caption(), unavailableText());
        return;
    }
    SpellingDialog dialog(checker, target, dialogs, parent);
    // start() returns false when there is no misspelled word at all, so the user gets the finished
    // message and the dialog never appears.
    if (!dialog.start()) {
        dialogs.message(parent, Dialogs::Icon::Information, caption(), finishedText());
        return;
    }
    dialogs.exec(&dialog);
}

SpellingDialog::SpellingDialog(SpellChecker& checker, SpellingTarget& target, Dialogs& dialogs,
                               QWidget* parent)
    : QDialog(parent), m_checker(checker), m_target(target), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("SpellingDialog"));
    setWindowTitle(caption());
    setMinimumWidth(520);

    auto* fields = new QVBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Нет в словаре:"), this));
    m_context = new QTextEdit(this);
    m_context->setObjectName(QStringLiteral("ContextView"));
    m_context->setReadOnly(true);
    // The context view is five text lines tall.
    m_context->setFixedHeight(fontMetrics().lineSpacing() * 5);
    fields->addWidget(m_context);
    auto* replacementLabel = new QLabel(QStringLiteral("Заменить на:"), this);
    fields->addWidget(replacementLabel);
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("ReplacementEdit"));
    replacementLabel->setBuddy(m_replacement);
    fields->addWidget(m_replacement);
    auto* suggestionsLabel = new QLabel(QStringLiteral("Варианты:"), this);
    fields->addWidget(suggestionsLabel);
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("SuggestionList"));
    suggestionsLabel->setBuddy(m_suggestions);
    fields->addWidget(m_suggestions);

    auto* buttons = new QVBoxLayout;
    QPushButton* skipButton = makeButton(QStringLiteral("Пропустить"), QStringLiteral("SkipButton"), this);
    QPushButton* skipAllButton =
        makeButton(QStringLiteral("Пропустить все"), QStringLiteral("SkipAllButton"), this);
    QPushButton* addButton =
        makeButton(QStringLiteral("Добавить в словарь"), QStringLiteral("AddButton"), this);
    m_replaceButton = makeButton(QStringLiteral("Заменить"), QStringLiteral("ReplaceButton"), this);
    m_replaceAllButton = makeButton(QStringLiteral("Заменить все"), QStringLiteral("ReplaceAllButton"), this);
    QPushButton* closeButton = makeButton(QStringLiteral("Закрыть"), QStringLiteral("CloseButton"), this);
    m_replaceButton->setDefault(true);
    for (QPushButton* b : {skipButton, skipAllButton, addButton})
        buttons->addWidget(b);
    buttons->addSpacing(fontMetrics().lineSpacing());
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_replaceAllButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(skipButton, &QPushButton::clicked, this, &SpellingDialog::skip);
    connect(skipAllButton, &QPushButton::clicked, this, &SpellingDialog::skipAll);
    connect(addButton, &QPushButton::clicked, this, &SpellingDialog::addToDictionary);
    connect(m_replaceButton, &QPushButton::clicked, this, &SpellingDialog::replaceOne);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &SpellingDialog::replaceAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_replacement, &QLineEdit::textChanged, this, &SpellingDialog::updateButtons);
    connect(m_suggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // Only enabled items copy their text, so the disabled placeholder never lands in the
        // replacement field.
        if (m_suggestions->currentItem() && (m_suggestions->currentItem()->flags() & Qt::ItemIsEnabled))
            m_replacement->setText(text);
    });
    connect(m_suggestions, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // A double-click or Enter on a suggestion replaces the word at once.
        if (item->flags() & Qt::ItemIsEnabled) {
            m_replacement->setText(item->text());
            replaceOne();
        }
    });
}

bool SpellingDialog::start()
{
    if (m_target.rangeCount() <= 0)
        return false;
    m_start = m_target.startPosition();
    // An out-of-range start range falls back to a default-constructed position.
    if (m_start.range < 0 || m_start.range >= m_target.rangeCount())
        m_start = {};
    // Starting inside a word checks that word too.
    const SpellWord atStart = SpellWords::wordAt(m_target.rangeText(m_start.range), m_start.offset);
    // Example: a start at offset 5 inside a word spanning 3 to 8 moves back to 3, so the whole
    // word is checked and the wrapped pass stops there.
    if (atStart.length > 0 && atStart.start < m_start.offset)
        m_start.offset = atStart.start;
    m_range = m_start.range;
    m_offset = m_start.offset;
    m_wrapped = false;
    if (!findNext())
        return false;
    showCurrent();
    return true;
}

bool SpellingDialog::findNext()
{
    m_current = {};
    for (;;) {
        // The first pass has run past the last range. A start at range 0, offset 0 means
        // everything has been seen; otherwise the walk wraps to the beginning.
        if (!m_wrapped && m_range >= m_target.rangeCount()) {
            if (m_start.range == 0 && m_start.offset == 0)
                return false;
            m_wrapped = true;
            m_range = 0;
            m_offset = 0;
        }
        // After wrapping, the ranges beyond the start's range were already visited in the first
        // pass.
        if (m_wrapped && (m_range > m_start.range || m_range >= m_target.rangeCount()))
            return false;
        const QList<SpellWord> words = SpellWords::split(m_target.rangeText(m_range));
        for (const SpellWord& word : words) {
            if (word.start < m_offset)
                continue;
            // In the start range, the words from the start offset on were covered by the first
            // pass.
            if (m_wrapped && m_range == m_start.range && word.start >= m_start.offset)
                return false;
            if (!m_checker.isCorrect(word.text)) {
                m_current = word;
                // m_offset marks the current word, so skip and replace measure the next offset
                // from it.
                m_offset = word.start;
                return true;
            }
        }
        ++m_range;
        m_offset = 0;
    }
}

void SpellingDialog::showCurrent()
{
    const QString text = m_target.rangeText(m_range);
    // Example: a word at 200 with 120 characters on each side shows text from 80 onward; an
    // ellipsis appears only where the text is actually cut.
    const int from = qMax(0, m_current.start - kContextChars);
    const int to = qMin(int(text.size()), m_current.end() + kContextChars);
    const QString html =
        (from > 0 ? QStringLiteral("…") : QString()) + plainLine(text.mid(from, m_current.start - from)) +
        QStringLiteral("<span style=\"color:#c00000; font-weight:bold\">") + plainLine(m_current.text) +
        QStringLiteral("</span>") + plainLine(text.mid(m_current.end(), to - m_current.end())) +
        (to < text.size() ? QStringLiteral("…") : QString());
    m_context->setHtml(html);

    QStringList suggestions;
    {
        WaitCursor wait;
        suggestions = m_checker.suggestions(m_current.text, kSuggestions);
    }
    m_suggestions->clear();
    // With no suggestions the field holds the word itself, which replaceOne treats as a skip, and
    // the placeholder item is disabled.
    if (suggestions.isEmpty()) {
        auto* none = new QListWidgetItem(QStringLiteral("(нет вариантов)"), m_suggestions);
        none->setFlags(Qt::NoItemFlags);
        m_replacement->setText(m_current.text);
    } else {
        m_suggestions->addItems(suggestions);
        m_suggestions->setCurrentRow(0);
        m_replacement->setText(suggestions.constFirst());
    }
    m_replacement->selectAll();
    m_target.select(m_range, m_current.start, m_current.length);
    updateButtons();
}

void SpellingDialog::updateButtons()
{
    // Replacing needs both a non-empty replacement and a current word.
    const bool canReplace = !m_replacement->text().isEmpty() && !m_current.text.isEmpty();
    m_replaceButton->setEnabled(canReplace);
    m_replaceAllButton->setEnabled(canReplace);
}

void SpellingDialog::advance()
{
    if (findNext()) {
        showCurrent();
        return;
    }
    // No misspelled word remains, so the user is told and the dialog closes through accept().
    m_dialogs.message(this, Dialogs::Icon::Information, caption(), finishedText());
    accept();
}

void SpellingDialog::skip()
{
    // Continuing from the word's end keeps the same occurrence from being found again.
    m_offset = m_current.end();
    advance();
}

void SpellingDialog::skipAll()
{
    m_checker.ignoreAll(m_current.text);
    m_offset = m_current.end();
    advance();
}

void SpellingDialog::addToDictionary()
{
    QString error;
    // A failed add only warns; the walk moves on either way.
    if (!m_checker.addToDictionary(m_current.text, &error)) {
        m_dialogs.message(this, Dialogs::Icon::Warning, caption(),
                          QStringLiteral("Не удалось добавить слово «%1» в словарь: %2. "
                                         "До конца работы программы оно считается верным.")
                              .arg(m_current.text, error));
    }
    m_offset = m_current.end();
    advance();
}

void SpellingDialog::replaceOne()
{
    const QString replacement = m_replacement->text();
    // An empty or unchanged replacement behaves exactly like Skip.
    if (replacement.isEmpty() || replacement == m_current.text) {
        skip();
        return;
    }
    // The target may refuse the edit; the user is then told and the word is skipped.
    if (!m_target.replace(m_range, m_current.start, m_current.length, replacement)) {
        m_dialogs.message(this, Dialogs::Icon::Information, caption(),
                          QStringLiteral("Этот текст защищён от изменений и не может быть исправлен."));
        skip();
        return;
    }
    const int delta = int(replacement.size()) - m_current.length;
    // Only after wrapping can an edited word sit before the start offset in the start range.
    // Shifting by the length change keeps the stop point on the same word: a 5-letter word
    // replaced by 7 letters moves a start offset of 40 to 42.
    if (m_wrapped && m_range == m_start.range && m_current.start < m_start.offset)
        m_start.offset += delta;
    // The walk resumes after the replacement, so the inserted text is not checked.
    m_offset = m_current.start + int(replacement.size());
    advance();
}

void SpellingDialog::replaceAll()
{
    const QString word = m_current.text;
    const QString replacement = m_replacement->text();
    if (replacement.isEmpty() || replacement == word) {
        skip();
        return;
    }
    const int delta = int(replacement.size()) - int(word.size());
    int walkShift = 0;  // replacements before the current word in its range
    int startShift = 0; // replacements before the start in the start's range
    bool currentReplaced = false;
    m_target.beginBatch();
    for (int range = 0; range < m_target.rangeCount(); ++range) {
        const QList<SpellWord> words = SpellWords::split(m_target.rangeText(range));
        // From the end, so that earlier offsets stay right.
        for (auto it = words.crbegin(); it != words.crend(); ++it) {
            // Only exact matches are replaced; a refused replacement is skipped and shifts
            // nothing.
            if (it->text != word || !m_target.replace(range, it->start, it->length, replacement))
                continue;
            // Each replacement ahead of the current word, or ahead of the start offset in the
            // start range, shifts that position by delta.
            if (range == m_range && it->start < m_current.start)
                walkShift += delta;
            // The current word itself may be refused, and then it keeps its length.
            if (range == m_range && it->start == m_current.start)
                currentReplaced = true;
            if (range == m_start.range && it->start < m_start.offset)
                startShift += delta;
        }
    }
    m_target.endBatch();
    m_start.offset += startShift;
    // Example: a current word at 30 of length 4, replaced by 6 letters, with two earlier
    // replacements in its range, gives 30 + 4 + 6 = 40. Had the current word been refused, the
    // result would be 30 + 4 + 4 = 38.
    m_offset = m_current.start + walkShift + (currentReplaced ? int(replacement.size()) : m_current.length);
    advance();
}

} // namespace rt
