#pragma once

// The title page of the benchmark cards: a filled form as a teacher leaves it.

#include "formats/TitlePageData.h"

namespace benchgen {

inline TitlePageData filledTitle()
{
    TitlePageData d;
    d.subject = QStringLiteral("Математика");
    d.schoolClass = QStringLiteral("5");
    d.topic = QStringLiteral("Сложение и вычитание обыкновенных дробей");
    d.lessonType = QStringLiteral("Урок усвоения новых знаний");
    d.rows[TitlePageData::Educational][0] = QStringLiteral("Сформировать понятие о сложении дробей");
    d.rows[TitlePageData::Developmental][0] = QStringLiteral("Развивать память, мышление, речь");
    d.rows[TitlePageData::Upbringing][0] = QStringLiteral("Пробудить чувство ответственности, долга");
    d.crossLinks = QStringLiteral("история");
    d.computer = d.projector = true;
    return d;
}

} // namespace benchgen
