/*
 * Keeps a fixed table of seven phrase lists and one menu per list, created once and reused.
 * `PopupGeneration` clears every menu and refills each from its file in `lists()` order. Each item
 * stores its raw phrase in its data and shows an escaped caption. Clicking an item hands that
 * phrase to the insertion callback.
 */
#include "PhraseMenus.h"

#include "formats/PhraseListFile.h"

#include <QAction>
#include <QDir>
#include <QMenu>

const std::array<PhraseMenus::List, PhraseMenus::kCount>& PhraseMenus::lists()
{
    // The array index is the menu index: the accessors, such as `ContentLessMenu()` for index 0,
    // rely on this order. `menuForColumn` matches on the third field.
    static const std::array<List, kCount> kLists = {{
        {"Stages.lst", "ContentLessMenu", 1, "Stg", "Этапы урока"},
        {"ActivityTeacher.lst", "ActivityTeacher", 4, "AT", "Деятельность учителя"},
        {"ActivityStudent.lst", "StudentActivity", 5, "ST", "Деятельность учащихся"},
        {"PersonalResults.lst", "LichNostMenu", 7, "PR", "Личностные результаты"},
        {"RegulatoryResults.lst", "RegulMenu", 8, "RG", "Регулятивные результаты"},
        {"CognitiveResults.lst", "PoznMenu", 9, "CR", "Познавательные результаты"},
        {"CommunicativeResults.lst", "CommMenu", 10, "ComR", "Коммуникативные результаты"},
    }};
    return kLists;
}

PhraseMenus::PhraseMenus(QWidget* menuParent, const QIcon& itemIcon, InsertPhrase insert, QObject* parent)
    : QObject(parent), m_itemIcon(itemIcon), m_insert(std::move(insert))
{
    for (int i = 0; i < kCount; ++i) {
        auto* menu = new QMenu(menuParent);
        menu->setObjectName(QString::fromLatin1(lists().at(std::size_t(i)).menuName));
        m_menus.at(std::size_t(i)) = menu;
    }
}

PhraseMenus::~PhraseMenus() = default;

QString PhraseMenus::listPath(int list) const
{
    return QDir(m_menuDir).filePath(QString::fromLatin1(lists().at(std::size_t(list)).fileName));
}

QMenu* PhraseMenus::menuForColumn(int column) const
{
    // Returns the first list whose column matches; the columns in the table are all different.
    for (int i = 0; i < kCount; ++i) {
        if (lists().at(std::size_t(i)).column == column)
            return menu(i);
    }
    return nullptr;
}

QString PhraseMenus::captionFor(const QString& phrase)
{
    QString caption = phrase;
    // For example, "Чтение & письмо" becomes "Чтение && письмо", so no mnemonic is made. A tab
    // becomes a space.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    caption.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return caption;
}

QString PhraseMenus::phraseOf(const QAction* item)
{
    return item ? item->data().toString() : QString();
}

void PhraseMenus::AddNewMenuItem(QMenu* menu, const QString& caption, const QString& name)
{
    auto* item = new QAction(menu);
    item->setObjectName(name);
    // The data keeps the unescaped phrase, which is what `phraseOf` returns; the text shown is
    // escaped.
    item->setData(caption);
    // A "-" line divides the menu; it cannot be chosen.
    if (caption == QLatin1String("-"))
        item->setSeparator(true);
    else
        item->setText(captionFor(caption));
    item->setIcon(m_itemIcon);
    item->setIconVisibleInMenu(true);
    // The item is parented to the menu, so `clear()` in the next rebuild deletes it along with
    // this connection.
    connect(item, &QAction::triggered, this, [this, item] { DynamicPopupClick(item); });
    menu->addAction(item);
}

void PhraseMenus::PopupGeneration(QObject* /*sender*/)
{
    // Clearing first keeps a rebuild from appending duplicates.
    for (QMenu* menu : m_menus)
        menu->clear();
    PhraseListFile reader;
    for (int i = 0; i < kCount; ++i) {
        const List& list = lists().at(std::size_t(i));
        QStringList phrases;
        if (!reader.readFile(listPath(i), phrases))
            continue; // missing, unreadable or hostile: the menu stays empty
        QMenu* menu = m_menus.at(std::size_t(i));
        const QString prefix = QString::fromLatin1(list.itemPrefix);
        for (qsizetype pos = 0; pos < phrases.size(); ++pos)
            AddNewMenuItem(menu, phrases.at(pos), prefix + QString::number(pos));
    }
}

void PhraseMenus::DynamicPopupClick(QAction* sender)
{
    // Does nothing without a callback or a sender.
    if (m_insert && sender)
        m_insert(phraseOf(sender));
}
