#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>

#include <utility>

// Small Hunspell dictionaries written by the tests themselves, so that
// dialog and highlighter tests do not depend on the system dictionaries'
// word lists and suggestions.
namespace spellfixtures {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray encode(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    return encoder(text);
}

// name.aff + name.dic in `folder`, in the given Hunspell encoding.
inline bool writeDictionary(const QString& folder, const QString& name, const QStringList& words,
                            const char* hunspellEncoding = "UTF-8", const char* qtEncoding = "UTF-8")
{
    const QString tryLetters =
        QStringLiteral("оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъOEAINTSRVLKMDPUeaoitnsrhldcumfpgwybvkxjqz");
    QByteArray aff = QByteArray("SET ") + hunspellEncoding + "\nTRY " + encode(tryLetters, qtEncoding) + "\n";
    QByteArray dic = QByteArray::number(words.size()) + "\n";
    for (const QString& w : words)
        dic += encode(w, qtEncoding) + "\n";
    return writeFile(QDir(folder).filePath(name + QStringLiteral(".aff")), aff) &&
           writeFile(QDir(folder).filePath(name + QStringLiteral(".dic")), dic);
}

// The words of a lesson used by the dialog and highlighter tests.
inline QStringList lessonWords()
{
    return {QStringLiteral("учитель"), QStringLiteral("привет"),  QStringLiteral("мир"),
            QStringLiteral("класс"),   QStringLiteral("урок"),    QStringLiteral("один"),
            QStringLiteral("два"),     QStringLiteral("три"),     QStringLiteral("и"),
            QStringLiteral("кто-то"),  QStringLiteral("receive"), QStringLiteral("work")};
}

// The ranges of a block that carry the misspelling overlay.
inline QList<std::pair<int, int>> markedRanges(const QTextBlock& block)
{
    QList<std::pair<int, int>> out;
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out.append({r.start, r.length});
    }
    return out;
}

// The marked words of a whole document, in order.
inline QStringList markedWords(const QTextDocument* document)
{
    QStringList out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        for (const auto& [start, length] : markedRanges(b))
            out.append(b.text().mid(start, length));
    }
    return out;
}

} // namespace spellfixtures
