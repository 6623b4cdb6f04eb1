/*
 * Supplies a sample TitlePageData from one inline builder, with every kind of field set: plain
 * text fields, a date, per-section counts with matching row texts, all three equipment flags and
 * the free text for "other".
 */
#pragma once

#include "formats/TitlePageData.h"

// A title page as a teacher leaves it: every kind of field filled.
inline TitlePageData filledTitlePage()
{
    TitlePageData d;
    d.subject = QStringLiteral("Математика");
    d.schoolClass = QStringLiteral("5");
    d.lessonNumber = QStringLiteral("3");
    d.date = QDate(2015, 12, 14);
    d.topic = QStringLiteral("Сложение дробей");
    // The lesson type keeps a trailing blank, so any copy or round trip of this sample must
    // preserve trailing spaces to compare equal.
    d.lessonType = QStringLiteral("Комбинированный урок ");
    // The rows filled below are two Educational, one Developmental and two FormsOfWork, in line
    // with the nonzero counts.
    d.counts = {2, 1, 0, 2};
    d.rows[TitlePageData::Educational][0] = QStringLiteral("Закрепить");
    d.rows[TitlePageData::Educational][1] = QStringLiteral("Подвести к выводу");
    d.rows[TitlePageData::Developmental][0] = QStringLiteral("Развивать интерес к предмету");
    d.rows[TitlePageData::FormsOfWork][0] = QStringLiteral("Фронтальная");
    d.rows[TitlePageData::FormsOfWork][1] = QStringLiteral("В парах");
    d.crossLinks = QStringLiteral("Физика");
    d.didacticMeans = QStringLiteral("Учебник");
    d.computer = true;
    d.whiteboard = true;
    d.other = true;
    d.otherText = QStringLiteral("Карточки");
    return d;
}
