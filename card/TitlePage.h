#pragma once

#include "formats/TitlePageData.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The "Титульная страница" form: the fields of a card's title page in a
// scroll box, with the four groups of purpose and form-of-work rows that the
// teacher adds and removes one by one. The form holds the title page data
// itself; the general view and the card file read it through data(), and
// New and Open reset and fill it through the setters, which never report a
// change. Every change the user makes emits changed() once.
//
// The group boxes, the purposes frame and the body panel keep the heights of
// the original design step by step (in pixels at 96 dpi), so their geometry
// is absolute; only the widths follow the window.
class TitlePage : public QWidget
{
    Q_OBJECT

public:
    using Group = TitlePageData::Group;

    explicit TitlePage(QWidget* parent = nullptr);
    ~TitlePage() override;

    // ---- Reading -------------------------------------------------------
    TitlePageData data() const;
    int rowCount(Group group) const;
    QString rowText(Group group, int index) const; // index 0 is row 1
    // The row counts under their customary names.
    int EduPurpose() const { return rowCount(TitlePageData::Educational); }
    int DevelopPurpose() const { return rowCount(TitlePageData::Developmental); }
    int ParentPurpose() const { return rowCount(TitlePageData::Upbringing); }
    int FormLesson() const { return rowCount(TitlePageData::FormsOfWork); }

    // ---- Setting (none of these emits changed()) ------------------------
    // The empty title page: every field, the rows and the equipment.
    void resetAll();
    // Subject, class, lesson number, date, topic, lesson type and didactic
    // means back to their empty values.
    void resetSingleFields();
    // Rows, group layout, equipment, Edit3 and Edit4 back to their empty
    // state, the page scrolled to the top (what Open does before it fills
    // the form).
    void resetLayout();
    // Shows exactly the given state (counts, every row text, equipment).
    void setData(const TitlePageData& data);
    // Fills the form with a card's title page as Open does, as the reader of
    // the Windows edition did on the form itself: the layout reset, each
    // group's rows added one by one with the "Добавить" step, the boxes
    // ticked.
    void fill(const TitlePageData& data);

    void setSubject(const QString& text);
    void setSchoolClass(const QString& text);
    void setLessonNumber(const QString& text);
    void setDate(const QDate& date); // an invalid date leaves the date as it is
    void setTopic(const QString& text);
    void setLessonType(const QString& text);
    void setCrossLinks(const QString& text);
    void setDidacticMeans(const QString& text);
    // Reveals the group's next hidden row, as its "Добавить" button does,
    // and puts `text` into it. False when the group is full.
    bool appendRow(Group group, const QString& text);
    void setRowText(Group group, int index, const QString& text);
    void setComputer(bool on);
    void setProjector(bool on);
    void setWhiteboard(bool on);
    // Ticks or clears "Другое (дополнительное)": ticked, Edit3 is enabled and
    // holds `text`; cleared, Edit3 is emptied and disabled.
    void setOtherEquipment(bool on, const QString& text = QString());

    // The scroll box, for the page's owner (focus, scroll position).
    QScrollArea* scrollBox() const;
    // The field of row `index` (0 is row 1) of a group, shown or not, and the
    // group's "Добавить" button.
    QComboBox* rowField(Group group, int index) const;
    QPushButton* addButton(Group group) const;
    // Scrolls the page to a field of the form and puts the focus into it.
    void showField(QWidget* field);

public Q_SLOTS:
    // "Добавить" of the educational, developmental, upbringing and
    // forms-of-work groups. Each marks the card changed.
    void BitBtn10Click();
    void BitBtn12Click();
    void BitBtn8Click();
    void BitBtn6Click();
    // "Удалить" of row `index` (0 is row 1); marks the card changed.
    void removeRow(TitlePageData::Group group, int index);

Q_SIGNALS:
    // The user changed the title page (the card is no longer saved).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowGroup
    {
        QGroupBox* box = nullptr;
        QPushButton* add = nullptr;
        std::array<QWidget*, TitlePageData::MostRows> panels{};
        std::array<QComboBox*, TitlePageData::MostRows> fields{};
        std::array<QPushButton*, TitlePageData::MostRows> removes{};
        int maxRows = 0;
        int count = 0;
        int height = 0; // group box height
        int addTop = 0; // "Добавить" top within the group box
        int emptyAddTop = 0;
        int fullHeight = 0;
        bool purpose = false;
    };

    class Silence;

    // Shrinking a group after its last shown row was hidden, as part of
    // removing a row; `shownBefore` is the number of rows shown before.
    void InVisibleEduPurpose(int shownBefore);
    void InVisibleDevPurpose(int shownBefore);
    void InVisibleParentPurpose(int shownBefore);
    void InVisibleFormLesson(int shownBefore);

    void buildHeader(QWidget* content);
    void buildBody(QWidget* content);
    void buildRowGroup(Group group, QWidget* parent, const char* boxName, const QString& caption,
                       int captionPixels, const std::array<const char*, 3 * TitlePageData::MostRows>& names,
                       const char* addName);
    QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items, int pixels);
    QLineEdit* makeEdit(QWidget* parent, const char* name, int pixels);
    QLabel* makeLabel(QWidget* parent, const QString& text, int pixels);
    void setupEnterChain();
    // Subject, class, lesson number, date, topic and lesson type of `d`.
    void setHeading(const TitlePageData& d);
    // The four equipment boxes and the other equipment's text of `d`.
    void setEquipment(const TitlePageData& d);
    void watchWheel(QWidget* root);

    void addRow(Group group);
    void revealRow(Group group);
    void shrinkGroup(Group group, int shownBefore);
    void setField(QComboBox* combo, const QString& text);
    void resetGroup(Group group);
    void relayout();
    void layoutRowGroup(RowGroup& g, int x, int y, int width);
    void moveFocusTo(QWidget* target);
    QWidget* rowOrAdd(Group group, int index) const;
    void onEdited();
    void onOtherToggled(bool on);
    // The prompt text of a field (empty for a field without one).
    QString promptOf(const QComboBox* combo) const;
    void selectPrompt(QComboBox* combo);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_header = nullptr; // Panel3
    QWidget* m_body = nullptr;   // Panel4

    QComboBox* m_subject = nullptr;      // ComboBox1
    QComboBox* m_class = nullptr;        // ComboBox2
    QComboBox* m_lessonNumber = nullptr; // ComboBox15
    QDateEdit* m_date = nullptr;         // DateTimePicker1
    QLineEdit* m_topic = nullptr;        // Edit1
    QComboBox* m_lessonType = nullptr;   // ComboBox6
    QLineEdit* m_crossLinks = nullptr;   // Edit4
    QLineEdit* m_didactic = nullptr;     // Edit2
    QLineEdit* m_otherText = nullptr;    // Edit3
    QCheckBox* m_computer = nullptr;     // CheckBox1
    QCheckBox* m_projector = nullptr;    // CheckBox2
    QCheckBox* m_whiteboard = nullptr;   // CheckBox3
    QCheckBox* m_other = nullptr;        // CheckBox4
    QGroupBox* m_goals = nullptr;        // GroupBox6 "Цели урока"
    QGroupBox* m_equipment = nullptr;    // GroupBox5 "Оборудование"

    QLabel* m_subjectLabel = nullptr;
    QLabel* m_classLabel = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_topicLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_crossLinksLabel = nullptr;
    QLabel* m_didacticLabel = nullptr;

    std::array<RowGroup, TitlePageData::GroupCount> m_groups;
    int m_goalsHeight = 0;
    int m_bodyHeight = 0;

    // Enter (and Tab) in a field moves the focus to what this returns.
    QHash<QObject*, std::function<QWidget*()>> m_next;

    int m_silent = 0;    // > 0 while the program itself sets fields
    int m_wheelRest = 0; // wheel angle not yet turned into pixels
};
