#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The seven phrase menus of the lesson table: one pop-up menu of ready
// phrases per column kind, built from the phrase list files of the data
// directory's "Menu" folder. The lesson table's smart-popup button offers
// the menu of the column being edited; choosing an item hands its phrase to
// the insertion callback (MenuTextInTable).
class PhraseMenus : public QObject
{
    Q_OBJECT

public:
    // One phrase list: its file, its menu, the table column it fills, the
    // prefix of its item names and its command in the phrase menu editor.
    struct List
    {
        const char* fileName;
        const char* menuName;
        int column;
        const char* itemPrefix;
        const char* editorCaption;
    };
    static constexpr int kCount = 7;
    // In the order in which the lists are read.
    static const std::array<List, kCount>& lists();

    using InsertPhrase = std::function<void(const QString& phrase)>;

    // The menus are children of `menuParent`; `itemIcon` is drawn on every
    // phrase item.
    PhraseMenus(QWidget* menuParent, const QIcon& itemIcon, InsertPhrase insert, QObject* parent = nullptr);
    ~PhraseMenus() override;

    // Where the phrase list files are: the data directory's "Menu" folder.
    void setMenuDir(const QString& dir) { m_menuDir = dir; }
    QString menuDir() const { return m_menuDir; }
    QString listPath(int list) const;

    // Rebuilds all seven menus from the phrase list files: a missing or
    // unreadable file leaves its menu empty, without a message.
    void PopupGeneration(QObject* sender = nullptr);

    // The menu of a list, and the menu filling a table column (null for a
    // column without one).
    QMenu* menu(int list) const { return m_menus.at(std::size_t(list)); }
    QMenu* menuForColumn(int column) const;
    QMenu* ContentLessMenu() const { return menu(0); }
    QMenu* ActivityTeacher() const { return menu(1); }
    QMenu* StudentActivity() const { return menu(2); }
    QMenu* LichNostMenu() const { return menu(3); }
    QMenu* RegulMenu() const { return menu(4); }
    QMenu* PoznMenu() const { return menu(5); }
    QMenu* CommMenu() const { return menu(6); }

    // The phrase an item stands for (its caption is escaped for display).
    static QString phraseOf(const QAction* item);
    // A phrase as a menu shows it literally: "&" is no mnemonic and a tab
    // starts no shortcut text.
    static QString captionFor(const QString& phrase);

    // The click handler of every phrase item.
    void DynamicPopupClick(QAction* sender);

private:
    void AddNewMenuItem(QMenu* menu, const QString& caption, const QString& name);

    std::array<QMenu*, kCount> m_menus{};
    QIcon m_itemIcon;
    InsertPhrase m_insert;
    QString m_menuDir;
};
