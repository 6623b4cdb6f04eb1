#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The standard stage sequences of the twelve lesson types of the title
// page's "Тип урока" list: one text file per type in the data directory's
// folder "LessonTypes", written so that a methodist can edit it in any text
// editor.
//
// File format: UTF-8 text (a byte-order mark is skipped; a file saved in
// Windows-1251 is read too); lines end with LF or CR LF. Blank lines and
// lines starting with "#" are skipped. Every other line is one stage, three
// fields separated by "|":
//
//     Организационный момент | 1 | Проверить готовность обучающихся к уроку
//
// the stage's name, its minutes (a whole number, "мин" may follow) and the
// stage's goal (may be empty). Blanks around the fields are dropped. The
// minutes are suggestions for a 45-minute lesson; fill() scales them to the
// lesson's length.
//
// Reading is bounded: a file that is missing, unreadable, too big or holds a
// line that is not a stage is refused as a whole, with a Russian message
// naming the line and what is wrong.
class StagePresets
{
public:
    static constexpr qint64 kMaxFileSize = 64 * 1024;
    static constexpr int kMaxStages = 40;
    static constexpr int kMaxNameLength = 300;
    static constexpr int kMaxGoalLength = 1000;
    static constexpr int kMaxMinutes = 300;

    // The folder in the data directory.
    static QString folderName() { return QStringLiteral("LessonTypes"); }

    struct Stage
    {
        QString name;
        int minutes = 0;
        QString goal;

        friend bool operator==(const Stage&, const Stage&) = default;
    };

    // One lesson type: its item of the "Тип урока" list and its file.
    struct LessonType
    {
        QString item;     // the list's item, trailing blanks included
        QString fileName; // in folderName()
    };
    static constexpr int kTypeCount = 12;
    // In the order of the "Тип урока" list.
    static const QList<LessonType>& types();
    // The type a field's text names: the list's item with or without its
    // trailing blanks, in any letter case; -1 for a prompt or a typed type.
    static int typeOf(const QString& fieldText);
    // The item without its trailing blanks, as dialogs show it.
    static QString typeName(int type);

    // On failure `stages` is left as it was and errorString() says why.
    bool read(const QByteArray& bytes, QList<Stage>& stages);
    bool readFile(const QString& path, QList<Stage>& stages);
    QString errorString() const { return m_error; }

    // The minutes scaled to a lesson of `lengthMinutes`, whole minutes that
    // add up to exactly that length; a stage that had minutes keeps at
    // least one while the lesson has a minute for every such stage.
    static QList<int> scaledMinutes(const QList<Stage>& stages, int lengthMinutes);

private:
    bool fail(const QString& message);

    QString m_error;
};
