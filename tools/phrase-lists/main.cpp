// phrase-lists encode <phrases.txt> <list.lst>
//     Writes a phrase list file from a UTF-8 text file holding one phrase a
//     line ("-" for a separator line), as the phrase menu editor writes it.
// phrase-lists decode <list.lst>
//     Prints the phrases of a phrase list file, one a line, in UTF-8.

#include "formats/PhraseListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: phrase-lists encode <phrases.txt> <list.lst>\n"
               "       phrase-lists decode <list.lst>\n",
               stderr);
    return 2;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "phrase-lists: %s\n", qPrintable(message));
    return 1;
}

int encode(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(from, in.errorString()));
    QString text = QString::fromUtf8(in.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList phrases = PhraseListFile::splitLines(text);
    QDir().mkpath(QFileInfo(to).absolutePath());
    PhraseListFile writer;
    if (!writer.writeFile(to, phrases))
        return fail(QStringLiteral("%1: %2").arg(to, writer.errorString()));
    // What was written must read back as the same phrases.
    PhraseListFile reader;
    QStringList back;
    if (!reader.readFile(to, back) || back != phrases)
        return fail(QStringLiteral("%1: the written list does not read back the same").arg(to));
    return 0;
}

int decode(const QString& from)
{
    PhraseListFile reader;
    QStringList phrases;
    if (!reader.readFile(from, phrases))
        return fail(reader.errorString());
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    for (const QString& phrase : phrases)
        out << phrase << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.at(0) == QLatin1String("encode"))
        return encode(args.at(1), args.at(2));
    if (args.size() == 2 && args.at(0) == QLatin1String("decode"))
        return decode(args.at(1));
    return usage();
}
