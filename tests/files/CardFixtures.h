#pragma once

#include "bench/common/LessonTableGenerator.h"
#include "formats/CardFile.h"
#include "formats/TitlePageData.h"
#include "richtext/formats/DocumentReader.h"

#include <QFile>

// Cards for the tests of the document commands and of autosave.
namespace cardfix {

inline const QString kPassword = QStringLiteral("plowbirdsq");

// A title page with something in every kind of field.
inline TitlePageData filledTitlePage()
{
    TitlePageData d;
    d.subject = QStringLiteral("Математика");
    d.schoolClass = QStringLiteral("6");
    d.lessonNumber = QStringLiteral("12");
    d.date = QDate(2024, 10, 14);
    d.topic = QStringLiteral("Сложение дробей");
    d.lessonType = QStringLiteral("Урок открытия нового знания");
    d.counts = {2, 1, 0, 1};
    d.rows[TitlePageData::Educational][0] = QStringLiteral("Научить складывать дроби");
    d.rows[TitlePageData::Educational][1] = QStringLiteral("Повторить сокращение");
    d.rows[TitlePageData::Developmental][0] = QStringLiteral("Развивать внимание");
    d.rows[TitlePageData::FormsOfWork][0] = QStringLiteral("Фронтальная");
    d.crossLinks = QStringLiteral("Русский язык");
    d.didacticMeans = QStringLiteral("Учебник");
    d.projector = true;
    d.other = true;
    d.otherText = QStringLiteral("Карточки");
    return d;
}

inline rt::Document readDocument(const QString& path)
{
    rt::Document doc;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        rt::DocumentReader().read(file.readAll(), doc);
    return doc;
}

// A card with the shipped title template, a lesson table of `stages`
// stages and page settings other than the defaults.
inline CardFile card(const QString& dataDir, int stages = 3)
{
    CardFile c;
    c.titlePage = filledTitlePage();
    benchgen::LessonTableShape shape;
    shape.stages = stages;
    c.table = benchgen::makeLessonTable(shape);
    c.titleTemplate = readDocument(dataDir + QStringLiteral("Title.tmp"));
    c.paperSet =
        QByteArray("[paper]\r\norientation=Portrait\r\nformat=A5\r\nMarginLeft=1,5\r\nMarginTop=1\r\n"
                   "MarginRight=1,5\r\nMarginBottom=1\r\nNoVisibleNumberPage=0\r\n");
    return c;
}

// An autosave file with its general view.
inline std::optional<CardFile> loadAutoSave(const QString& path, CardError* error = nullptr)
{
    const auto bytes = CardFile::readFile(path, error);
    if (!bytes)
        return std::nullopt;
    return CardFile::unpack(*bytes, kPassword, error, CardFile::GeneralView::Read);
}

} // namespace cardfix
