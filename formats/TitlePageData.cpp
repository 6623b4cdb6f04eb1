/*
 * Sets up a title page with its starting values, formats its date and tells which purpose and
 * form-of-work rows hold real text.
 */
#include "TitlePageData.h"

#include <QLocale>
#include <QStringList>

TitlePageData::TitlePageData() : date(QDate::currentDate())
{
    // Each row up to its group's MaxRows starts as the row prompt; the fifth row of the forms of
    // work stays empty.
    for (int group = 0; group < GroupCount; ++group) {
        for (int i = 0; i < MaxRows[group]; ++i)
            rows[group][i] = RowPrompt;
    }
}

QString TitlePageData::dateText() const
{
    // The locale is fixed, so the text does not depend on the system settings.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(date, DateFormat);
}

bool TitlePageData::isBlankRow(const QString& text)
{
    return text.isEmpty() || text == RowPrompt;
}

// Hidden rows are included when they hold text, and the order is kept.
QStringList TitlePageData::filledRows(Group group) const
{
    QStringList filled;
    for (int i = 0; i < MaxRows[group]; ++i) {
        if (!isBlankRow(rows[group][i]))
            filled << rows[group][i];
    }
    return filled;
}
