// The program's own words pass its spell check: every word of the table
// template, the title template, the title page lists and the shipped phrase
// lists is accepted by the shipped dictionaries together with the program's
// word list, without anything in the user's dictionary.

#include "card/TitlePageLists.h"
#include "common/TestEnv.h"
#include "formats/PhraseListFile.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/spelling/SpellEngine.h"
#include "richtext/spelling/SpellWords.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

namespace {

void collect(const rt::Body& body, QStringList& texts)
{
    for (const rt::Block& block : body) {
        if (block.isTable()) {
            for (const rt::Cell& cell : block.table().cells)
                collect(cell.body, texts);
            continue;
        }
        QString paragraph;
        for (const rt::Item& item : block.paragraph().items) {
            if (const auto* text = std::get_if<rt::TextItem>(&item))
                paragraph += text->text;
            else
                paragraph += QLatin1Char(' ');
        }
        texts.append(paragraph);
    }
}

QStringList documentTexts(const QString& path)
{
    QFile file(path);
    rt::Document doc;
    rt::DocumentReader reader;
    if (!file.open(QIODevice::ReadOnly) || !reader.read(&file, doc))
        return {};
    QStringList texts;
    collect(doc.body, texts);
    return texts;
}

} // namespace

class TestOwnWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyOwnWordIsAccepted_data();
    void everyOwnWordIsAccepted();
    void theListIsTheProgramsNotTheUsers();
};

void TestOwnWords::everyOwnWordIsAccepted_data()
{
    QTest::addColumn<QStringList>("texts");
    const QString data = TestEnv::stagedDataDir();

    QTest::newRow("table template") << documentTexts(data + QStringLiteral("template.tmp"));
    QTest::newRow("title template") << documentTexts(data + QStringLiteral("Title.tmp"));

    QStringList lists = TitlePageLists::subjects() + TitlePageLists::classes() +
                        TitlePageLists::lessonNumbers() + TitlePageLists::lessonTypes();
    for (int group = 0; group < TitlePageData::GroupCount; ++group)
        lists += TitlePageLists::rowItems(TitlePageData::Group(group));
    QTest::newRow("title page lists") << lists;

    const QStringList files =
        QDir(data + QStringLiteral("Menu")).entryList({QStringLiteral("*.lst")}, QDir::Files);
    QVERIFY(files.size() >= 7);
    for (const QString& name : files) {
        QStringList phrases;
        PhraseListFile reader;
        QVERIFY2(reader.readFile(data + QStringLiteral("Menu/") + name, phrases), qPrintable(name));
        QTest::newRow(qPrintable(QStringLiteral("phrases ") + name)) << phrases;
    }
}

void TestOwnWords::everyOwnWordIsAccepted()
{
    QFETCH(QStringList, texts);
    QVERIFY(!texts.isEmpty());
    rt::SpellEngine engine;
    // No user dictionary: the program's words must not depend on it.
    engine.load(TestEnv::stagedDataDir(), QString());
    QVERIFY2(engine.dictionaryNames().contains(QStringLiteral("ru_RU")), "the Russian dictionary is missing");

    QStringList rejected;
    int checked = 0;
    for (const QString& text : std::as_const(texts)) {
        for (const rt::SpellWord& word : rt::SpellWords::split(text)) {
            ++checked;
            if (!engine.isValid(word.text) && !rejected.contains(word.text))
                rejected.append(word.text);
        }
    }
    QVERIFY(checked > 0);
    QVERIFY2(rejected.isEmpty(),
             qPrintable(QStringLiteral("not accepted: ") + rejected.join(QLatin1Char(' '))));
}

void TestOwnWords::theListIsTheProgramsNotTheUsers()
{
    const QString data = TestEnv::stagedDataDir();
    const QStringList own = rt::SpellEngine::readUserDictionary(data + rt::SpellEngine::programWordsName());
    QVERIFY(own.contains(QStringLiteral("УУД")));
    QVERIFY(own.contains(QStringLiteral("физкультминутка")));
    // The user's list ships empty: the program's words are not the user's.
    QVERIFY(rt::SpellEngine::readUserDictionary(data + QStringLiteral("customdic.lst")).isEmpty());

    // A word of the list is accepted in the forms it is written in: a
    // lower-case entry also at the start of a sentence.
    rt::SpellEngine engine;
    engine.load(data, QString());
    QVERIFY(engine.isValid(QStringLiteral("Физкультминутка")));
    QVERIFY(engine.isValid(QStringLiteral("УУД")));
    QVERIFY(!engine.isValid(QStringLiteral("Физкультминуткаа")));
}

QTEST_GUILESS_MAIN(TestOwnWords)
#include "tst_ownwords.moc"
