// Hyphenation: the points the system's patterns give, where they are left
// out, what happens without patterns, and that soft hyphens stay in the
// laid-out copies of the text.

#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/PagedDocument.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

const QChar kShy(rt::Hyphenator::kSoftHyphen);

// "ор-га-ни" for the points of a word.
QString marked(const rt::Hyphenator& h, const QString& word)
{
    QString out = h.hyphenated(word);
    out.replace(kShy, QLatin1Char('-'));
    return out;
}

rt::Paragraph paragraph(std::initializer_list<rt::Item> items)
{
    rt::Paragraph p;
    p.items = items;
    return p;
}

rt::Document narrowColumnCard(const QString& text, double columnPt)
{
    rt::Document doc;
    rt::TextStyle body;
    body.family = QStringLiteral("Times New Roman");
    body.sizePt = 12;
    doc.styles.text.push_back(body);
    rt::Table t = rt::Table::make(1, 2, columnPt);
    t.at(0, 0).body = {paragraph({rt::TextItem{int(doc.styles.text.size()) - 1, text, {}, false}})};
    doc.body.push_back(std::move(t));
    return doc;
}

QString allPagesText(const rt::PagedDocument& pages)
{
    QStringList out;
    for (int p = 0; p < pages.pageCount(); ++p)
        out << pages.pageText(p);
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestHyphenation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void russianAndEnglishWords_data();
    void russianAndEnglishWords();
    void wordsLeftWhole_data();
    void wordsLeftWhole();
    void pointsInRunningText();
    void withoutPatterns_data();
    void withoutPatterns();
    void documentCopyKeepsFormats();
    void builderBreaksWordsAcrossRuns();
    void pagesBreakNarrowColumnsWithHyphens();
    void pagesWithoutPatternsBreakAsBefore();

private:
    std::shared_ptr<const rt::Hyphenator> m_system;
};

void TestHyphenation::initTestCase()
{
    m_system = rt::Hyphenator::system();
    QVERIFY2(!m_system->isEmpty(), "hyphenation patterns (hyphen-ru, hyphen-en-us) are not installed");
    QCOMPARE(rt::Hyphenator::systemPatternFiles().size(), 2);
}

void TestHyphenation::russianAndEnglishWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    // Russian breaks leave at least two letters on either side.
    QTest::newRow("организационный") << u"организационный"_s << u"орга-ни-за-ци-он-ный"_s;
    QTest::newRow("Организационный") << u"Организационный"_s << u"Орга-ни-за-ци-он-ный"_s;
    QTest::newRow("фронтальная") << u"фронтальная"_s << u"фронталь-ная"_s;
    QTest::newRow("коммуникативные") << u"коммуникативные"_s << u"комму-ни-ка-тив-ные"_s;
    QTest::newRow("познавательные") << u"познавательные"_s << u"позна-ватель-ные"_s;
    QTest::newRow("физкультминутка") << u"физкультминутка"_s << u"физ-культми-нут-ка"_s;
    QTest::newRow("ученики") << u"ученики"_s << u"уче-ники"_s;
    QTest::newRow("ёлочка") << u"ёлочка"_s << u"ёлоч-ка"_s;
    QTest::newRow("подъезд") << u"подъезд"_s << u"подъезд"_s;
    QTest::newRow("english") << u"communicative"_s << u"com-mu-nica-tive"_s;
}

void TestHyphenation::russianAndEnglishWords()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QCOMPARE(marked(*m_system, word), expected);
}

void TestHyphenation::wordsLeftWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("abbreviation in capitals") << u"УУД ФГОС"_s;
    QTest::newRow("short words") << u"мы в лес и дом"_s;
    QTest::newRow("digit beside") << u"5классники"_s;
    QTest::newRow("mixed scripts") << u"Организацияtion"_s;
    QTest::newRow("stress mark") << u"организа\u0301ционный"_s;
    QTest::newRow("own soft hyphen") << u"органи\u00ADзационный"_s;
    QTest::newRow("no letters") << u"12:30 — 15 %"_s;
}

void TestHyphenation::wordsLeftWhole()
{
    QFETCH(QString, text);
    QVERIFY(m_system->points(text).isEmpty());
}

void TestHyphenation::pointsInRunningText()
{
    // Offsets in the whole text; hyphenated words beside others and beside
    // punctuation, and compounds with a hyphen of their own.
    const QString text = u"Этап: организационный момент, северо-западный."_s;
    const QString shown = m_system->hyphenated(text);
    QCOMPARE(rt::Hyphenator::withoutSoftHyphens(shown), text);
    QString readable = shown;
    readable.replace(kShy, QLatin1Char('|'));
    QCOMPARE(readable, u"Этап: орга|ни|за|ци|он|ный мо|мент, се|ве|ро-за|пад|ный."_s);
}

void TestHyphenation::withoutPatterns_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("unknown character set") << QByteArray("NO-SUCH-CHARSET\n.ab1c\n");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01 garbage\n\x80\x81\x82", 15);
    QTest::newRow("no letters") << QByteArray("UTF-8\n1 2 3\n");
}

void TestHyphenation::withoutPatterns()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hyph_ru_RU.dic"));
    if (QTest::currentDataTag() != QByteArray("missing")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const rt::Hyphenator none({path});
    QVERIFY(none.isEmpty());
    QVERIFY(none.points(u"организационный"_s).isEmpty());
    QTextDocument doc(u"организационный момент"_s);
    QVERIFY(none.hyphenate(&doc).empty());
    QCOMPARE(doc.toPlainText(), u"организационный момент"_s);
}

void TestHyphenation::documentCopyKeepsFormats()
{
    // A soft hyphen takes the format of the letter before it; the positions
    // returned are where they stand in the changed document.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(u"органи"_s, bold);
    c.insertText(u"зационный"_s, QTextCharFormat());
    c.insertBlock();
    c.insertText(u"коммуникативные"_s);
    const std::vector<int> at = m_system->hyphenate(&doc);
    QCOMPARE(rt::Hyphenator::withoutSoftHyphens(doc.toPlainText()), u"организационный\nкоммуникативные"_s);
    QCOMPARE(int(at.size()), doc.toPlainText().count(kShy));
    for (int pos : at)
        QCOMPARE(doc.characterAt(pos), kShy);
    // "орга|ни": the first soft hyphen sits in the bold run, the third in the plain one.
    QTextCursor probe(&doc);
    probe.setPosition(at[0] + 1);
    QVERIFY(probe.charFormat().fontWeight() == QFont::Bold);
    probe.setPosition(at[2] + 1);
    QVERIFY(probe.charFormat().fontWeight() != QFont::Bold);
}

void TestHyphenation::builderBreaksWordsAcrossRuns()
{
    // A word made of two runs is hyphenated as one word; reading the laid-out
    // copy back gives the text with soft hyphens, the model never has them.
    rt::StyleTables styles = rt::StyleTables::defaults();
    rt::Body body = {
        paragraph({rt::TextItem{0, u"органи"_s, {}, false}, rt::TextItem{1, u"зационный"_s, {}, false}})};
    rt::TextDocumentBuilder::Options options;
    options.hyphenator = m_system.get();
    QTextDocument shown;
    rt::TextDocumentBuilder(styles, options).build(&shown, body);
    QString readable = shown.toPlainText();
    readable.replace(kShy, QLatin1Char('|'));
    QCOMPARE(readable, u"орга|ни|за|ци|он|ный"_s);

    QTextDocument plain;
    rt::TextDocumentBuilder(styles).build(&plain, body);
    QVERIFY(!plain.toPlainText().contains(kShy));
}

void TestHyphenation::pagesBreakNarrowColumnsWithHyphens()
{
    // A column too narrow for the word: it breaks at syllables, each line but
    // the last ending in a hyphen; the document keeps the word whole.
    const QString word = u"Организационный"_s;
    rt::PagedDocument pages;
    pages.setDocument(narrowColumnCard(word, 50));
    const QString text = allPagesText(pages);
    QVERIFY2(text.contains(u"-\n"_s), qPrintable(text));
    QString joined = text;
    joined.replace(u"-\n"_s, QString());
    QVERIFY2(joined.contains(word), qPrintable(text));
    QVERIFY(!text.contains(kShy));
    const rt::Table& t = pages.document().body.front().table();
    QCOMPARE(std::get<rt::TextItem>(t.at(0, 0).body.front().paragraph().items.front()).text, word);
}

void TestHyphenation::pagesWithoutPatternsBreakAsBefore()
{
    rt::PagedDocument pages;
    pages.setHyphenator(nullptr);
    pages.setDocument(narrowColumnCard(u"Организационный"_s, 50));
    const QString text = allPagesText(pages);
    QVERIFY2(!text.contains(QLatin1Char('-')), qPrintable(text));
    QVERIFY2(text.contains(QLatin1Char('\n')), qPrintable(text)); // still broken, between letters
}

QTEST_MAIN(TestHyphenation)
#include "tst_hyphenation.moc"
