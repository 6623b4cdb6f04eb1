#pragma once

#include "formats/TitlePageData.h"

#include <QStringList>

// The fixed choices of the title page's drop-down fields. Some items carry
// trailing blanks or repeat an earlier item; both are part of the lists as
// teachers know them and are kept as they are.
namespace TitlePageLists {

QStringList subjects();      // "Название предмета:"
QStringList classes();       // "Класс:"
QStringList lessonNumbers(); // "№ урока:"
QStringList lessonTypes();   // "Тип урока:"
// The list shared by every row of a group.
QStringList rowItems(TitlePageData::Group group);

} // namespace TitlePageLists
