/*
 * Tests PhraseListFile, which stores a list of phrases as Base64 of UTF-8 text with one phrase per
 * line, and PhraseMenus, which builds a menu from each .lst file in a menu folder and passes the
 * clicked phrase to a callback. Reading is checked for line-break forms, byte-order marks, damaged
 * Base64 and size limits, from a byte array, a device and a file; writing for its exact form and
 * for round trips back through the reader. The menu tests write lists into a temporary folder, run
 * PopupGeneration() and check captions, object names, rebuilding, triggering and the menu of each
 * table column.
 */
#include "common/TestEnv.h"

#include "card/PhraseMenus.h"
#include "formats/PhraseListFile.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QWidget>

namespace {

// Base64 of the UTF-8 text, as one line.
QByteArray b64(const QString& text)
{
    // Gives the decoder its usual input as one Base64 line without breaks, so a row can state its
    // phrases as plain text.
    return text.toUtf8().toBase64();
}

// The same split into lines of `width` with `eol` after each.
QByteArray wrapped(const QByteArray& base64, int width, const QByteArray& eol, bool finalEol)
{
    // Example: 152 Base64 characters at width 76 give two lines with eol between them, and eol
    // after the second only when finalEol is set.
    QByteArray out;
    for (qsizetype at = 0; at < base64.size(); at += width) {
        if (at > 0)
            out += eol;
        out += base64.mid(at, width);
    }
    if (finalEol)
        out += eol;
    return out;
}

// Three phrases whose UTF-8 form is well over the 57 bytes one 76-character Base64 line holds, so
// any wrapped form of it spans several lines.
const QString kLong = QStringLiteral("Организует работу в парах и группах, консультирует, направляет\r\n"
                                     "Выполняют задания по образцу\r\n"
                                     "Оценивают свою работу на уроке\r\n");
const QStringList kLongPhrases = {
    QStringLiteral("Организует работу в парах и группах, консультирует, направляет"),
    QStringLiteral("Выполняют задания по образцу"), QStringLiteral("Оценивают свою работу на уроке")};

// Separators show as "-" so the result can be compared directly with the list the menu was built
// from.
QStringList menuCaptions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QStringList menuNames(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->objectName();
    return out;
}

} // namespace

class TestPhrases : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot fills the rows that the slot of the same name then runs once per row.
    void decode_data();
    void decode();
    void hostileInputIsRefused_data();
    void hostileInputIsRefused();
    void missingFileIsAFailure();
    void writerGivesTheCanonicalForm();
    void writerRoundTrip_data();
    void writerRoundTrip();
    void writerKeepsEveryPhraseOnOneLine();
    void writerRefusesWhatCouldNotBeReadBack();
    void writeFileReplacesTheList();
    void menusFromLists();
    void missingFilesLeaveMenusEmpty();
    void rebuildReplacesEveryItem();
    void clickHandsThePhraseOver();
    void menuOfEachColumn_data();
    void menuOfEachColumn();
    void shippedListsMatchTheirSources();
    void fuzzSeedsAndRegressions_data();
    void fuzzSeedsAndRegressions();
};

// Each row gives file bytes and the phrases read() must return. Any of CR LF, LF or CR ends a
// phrase and a break after the last phrase adds no empty one, but LF followed by CR counts as two
// breaks, and a lone break gives one empty phrase.
void TestPhrases::decode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("phrases");
    const QStringList three = {QStringLiteral("Один"), QStringLiteral("Два"), QStringLiteral("Три")};
    QTest::newRow("three lines, CR LF after the last") << b64("Один\r\nДва\r\nТри\r\n") << three;
    QTest::newRow("no break after the last") << b64("Один\r\nДва\r\nТри") << three;
    QTest::newRow("LF alone") << b64("Один\nДва\nТри\n") << three;
    QTest::newRow("CR alone") << b64("Один\rДва\rТри\r") << three;
    QTest::newRow("mixed breaks") << b64("Один\rДва\nТри\r\n") << three;
    QTest::newRow("empty line between")
        << b64("Один\r\n\r\nДва\r\n")
        << QStringList{QStringLiteral("Один"), QString(), QStringLiteral("Два")};
    QTest::newRow("LF CR is two breaks")
        << b64("Один\n\rДва") << QStringList{QStringLiteral("Один"), QString(), QStringLiteral("Два")};
    QTest::newRow("separator line") << b64("А\r\n-\r\nБ\r\n")
                                    << QStringList{QStringLiteral("А"), QStringLiteral("-"),
                                                   QStringLiteral("Б")};
    QTest::newRow("only a break: one empty phrase") << b64("\r\n") << QStringList{QString()};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // Blanks alone read as no phrases at all, like an empty file; the rows below show that blank
    // lines and blanks around the Base64 and lines of any length are accepted as well.
    QTest::newRow("blanks only") << QByteArray(" \r\n\t \r\n") << QStringList{};
    const QByteArray base64 = b64(kLong);
    QTest::newRow("76-character lines with CR LF") << wrapped(base64, 76, "\r\n", true) << kLongPhrases;
    QTest::newRow("76-character lines, no final break") << wrapped(base64, 76, "\r\n", false) << kLongPhrases;
    QTest::newRow("leading blank lines, trailing spaces")
        << ("\r\n\r\n  " + wrapped(base64, 76, "\r\n", true) + "   \t") << kLongPhrases;
    QTest::newRow("other line lengths, LF") << wrapped(base64, 64, "\n", true) << kLongPhrases;
    // The decoder tolerates missing padding and skips characters outside the Base64 alphabet and
    // padding in the middle, instead of failing.
    QTest::newRow("padding missing") << QByteArray("0JTQsA") << QStringList{"Да"};
    QTest::newRow("padding and garbage inside") << QByteArray("0JT=Qs!A0K@LQ0K==") << QStringList{"Да", "-"};
    QTest::newRow("UTF-8 byte-order mark") << ("\xEF\xBB\xBF" + b64("Да\r\n")) << QStringList{"Да"};
    // Builds UTF-16 files by pairing each Base64 character with a zero byte, after it for
    // little-endian and before it for big-endian, behind the matching byte-order mark.
    QByteArray le("\xFF\xFE", 2);
    QByteArray be("\xFE\xFF", 2);
    for (char ch : b64("Да\r\nНет\r\n")) {
        le += ch;
        le += '\0';
        be += '\0';
        be += ch;
    }
    QTest::newRow("UTF-16 LE with mark") << le << QStringList{"Да", "Нет"};
    QTest::newRow("UTF-16 BE with mark") << be << QStringList{"Да", "Нет"};
    // Byte-order marks in the decoded text are dropped only at its start, however many there are;
    // a later one stays part of its phrase.
    QTest::newRow("byte-order mark inside the text is dropped")
        << b64(QStringLiteral("\uFEFFДа\r\n")) << QStringList{"Да"};
    QTest::newRow("several byte-order marks at the start are dropped")
        << b64(QStringLiteral("\uFEFF\uFEFF\uFEFFДа\r\n")) << QStringList{"Да"};
    QTest::newRow("a byte-order mark after the start stays")
        << b64(QStringLiteral("Да\r\n\uFEFFНет\r\n")) << QStringList{"Да", QStringLiteral("\uFEFFНет")};
    // Input with no Base64 characters is not an error; it reads as an empty list.
    QTest::newRow("not Base64 at all") << QByteArray("!!! ??? ...") << QStringList{};
    QTest::newRow("invalid UTF-8 becomes replacement characters") << QByteArray("YWL/Yw0K") // "ab\xFFc\r\n"
                                                                  << QStringList{QStringLiteral("ab\uFFFDc")};
    QTest::newRow("characters beyond the BMP and ampersands")
        << b64(QStringLiteral("Ура 🎉 & ещё\r\n")) << QStringList{QStringLiteral("Ура 🎉 & ещё")};
}

// "stale" in the list proves that read() replaces the list rather than appending to it, and the
// empty errorString that a success leaves no message behind.
void TestPhrases::decode()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, phrases);
    PhraseListFile reader;
    QStringList got = {QStringLiteral("stale")};
    QVERIFY(reader.read(file, got));
    QCOMPARE(got, phrases);
    QVERIFY(reader.errorString().isEmpty());
    // The same through a device.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    got.clear();
    QVERIFY(reader.read(&buffer, got));
    QCOMPARE(got, phrases);
}

// Each row goes one past a limit and names part of the expected message. kMaxPhrases + 1 newlines
// decode to kMaxPhrases + 1 empty phrases, one per break; the overlong phrase is the second, so
// the message must name phrase 2, counted from 1.
void TestPhrases::hostileInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("larger than the limit")
        << QByteArray(PhraseListFile::kMaxFileSize + 1, 'A') << QStringLiteral("слишком велик");
    QTest::newRow("too many phrases") << b64(QString(PhraseListFile::kMaxPhrases + 1, QLatin1Char('\n')))
                                      << QStringLiteral("больше 5000 строк");
    QTest::newRow("a phrase too long")
        << b64(QStringLiteral("a\r\n") + QString(PhraseListFile::kMaxPhraseLength + 1, QLatin1Char('x')))
        << QStringLiteral("Фраза 2");
}

void TestPhrases::hostileInputIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    PhraseListFile reader;
    // A refused read must leave the caller's list exactly as it was, here the single "kept" item.
    QStringList got = {QStringLiteral("kept")};
    QVERIFY(!reader.read(file, got));
    QCOMPARE(got, QStringList{QStringLiteral("kept")});
    QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    // From a file the size is checked before reading.
    TestEnv env(false);
    const QString path = env.path(QStringLiteral("hostile.lst"));
    QVERIFY(TestEnv::writeFile(path, file));
    QVERIFY(!reader.readFile(path, got));
    QCOMPARE(got, QStringList{QStringLiteral("kept")});
}

// A missing file is a failure whose message names the file.
void TestPhrases::missingFileIsAFailure()
{
    TestEnv env(false);
    PhraseListFile reader;
    QStringList got;
    QVERIFY(!reader.readFile(env.path(QStringLiteral("none.lst")), got));
    QVERIFY(reader.errorString().contains(QStringLiteral("none.lst")));
}

// The canonical form: every phrase followed by CR LF, encoded as Base64 in lines of 76 characters,
// each line, the last included, ended by CR LF. An empty list gives no bytes at all, while one
// empty phrase still gives a line for its CR LF.
void TestPhrases::writerGivesTheCanonicalForm()
{
    QCOMPARE(PhraseListFile::encode({QStringLiteral("Да"), QStringLiteral("-")}),
             QByteArray("0JTQsA0KLQ0K\r\n"));
    QStringList five;
    for (int i = 1; i <= 5; ++i)
        five << QStringLiteral("Фраза номер %1").arg(i);
    QCOMPARE(PhraseListFile::encode(five),
             QByteArray("0KTRgNCw0LfQsCDQvdC+0LzQtdGAIDENCtCk0YDQsNC30LAg0L3QvtC80LXRgCAyDQrQpNGA0LDQ\r\n"
                        "t9CwINC90L7QvNC10YAgMw0K0KTRgNCw0LfQsCDQvdC+0LzQtdGAIDQNCtCk0YDQsNC30LAg0L3Q\r\n"
                        "vtC80LXRgCA1DQo=\r\n"));
    QCOMPARE(PhraseListFile::encode({}), QByteArray());
    QCOMPARE(PhraseListFile::encode({QString()}), QByteArray("DQo=\r\n"));
}

void TestPhrases::writerRoundTrip_data()
{
    QTest::addColumn<QStringList>("phrases");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("one empty") << QStringList{QString()};
    QTest::newRow("empty ones between") << QStringList{"а", "", "", "б", ""};
    QTest::newRow("separators and symbols")
        << QStringList{"-", "Вопросы & ответы", "§ 12, «кавычки» — тире", "Tab\there", "🎓 ЁёЙй"};
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("Формулировка %1: осознают значимость знаний").arg(i);
    QTest::newRow("three hundred") << many;
}

void TestPhrases::writerRoundTrip()
{
    QFETCH(QStringList, phrases);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    PhraseListFile writer;
    QVERIFY(writer.write(phrases, &buffer));
    const QByteArray bytes = buffer.data();
    // Plain ASCII lines of at most 76 characters, every one ended by CR LF.
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at LF leaves an empty last piece because the output ends with a break; for an
    // empty list the bytes are empty too, so the loop below has nothing to check.
    QCOMPARE(lines.last(), QByteArray());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY(lines.at(i).endsWith('\r'));
        const QByteArray line = lines.at(i).chopped(1);
        // Only the final line may be shorter than 76 characters.
        QVERIFY(line.size() == 76 || (i + 2 == lines.size() && line.size() <= 76));
        for (char ch : line)
            QVERIFY(QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")
                        .contains(ch));
    }
    // A strict decoder gives every phrase followed by CR LF.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(bytes).replace("\r\n", ""),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // CR LF is removed before decoding because the abort mode fails on anything outside the
    // alphabet, so a failure here points at a bad character in the lines themselves.
    QVERIFY(decoded);
    QString expected;
    for (const QString& p : phrases)
        expected += p + QStringLiteral("\r\n");
    QCOMPARE(QString::fromUtf8(*decoded), expected);
    QStringList back;
    // The reader must return the list as written, empty phrases and separators included.
    QVERIFY(PhraseListFile().read(bytes, back));
    QCOMPARE(back, phrases);
}

// A line break inside a phrase would read back as two phrases, so the writer turns each CR and
// each LF into one space; CR LF thus becomes two spaces.
void TestPhrases::writerKeepsEveryPhraseOnOneLine()
{
    QStringList back;
    QVERIFY(PhraseListFile().read(PhraseListFile::encode({"один\r\nдва", "три\nчетыре", "пять\r"}), back));
    QCOMPARE(back, (QStringList{"один  два", "три четыре", "пять "}));
}

// The first two calls go one past the phrase count and the phrase length; the third uses 1000
// phrases of kMaxPhraseLength characters of U+0416, two UTF-8 bytes each, which Base64 then grows
// by a further third.
void TestPhrases::writerRefusesWhatCouldNotBeReadBack()
{
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    PhraseListFile writer;
    QVERIFY(!writer.write(QStringList(PhraseListFile::kMaxPhrases + 1, QStringLiteral("x")), &buffer));
    QVERIFY(!writer.write({QString(PhraseListFile::kMaxPhraseLength + 1, QLatin1Char('x'))}, &buffer));
    // Within the count and length limits, but too big as a file.
    QVERIFY(
        !writer.write(QStringList(1000, QString(PhraseListFile::kMaxPhraseLength, QChar(0x0416))), &buffer));
    // After all three refusals the error starts with the writer's refusal text and not one byte
    // reached the buffer.
    QVERIFY(writer.errorString().startsWith(QStringLiteral("Список фраз не может быть сохранён")));
    QCOMPARE(buffer.size(), 0);
}

// writeFile() replaces the old file content, a refused list leaves the file as it was, and a
// folder that does not exist gives a failure with a message.
void TestPhrases::writeFileReplacesTheList()
{
    TestEnv env(false);
    const QString path = env.path(QStringLiteral("Stages.lst"));
    QVERIFY(TestEnv::writeFile(path, "old content"));
    PhraseListFile writer;
    QVERIFY(writer.writeFile(path, {QStringLiteral("Рефлексия")}));
    QStringList back;
    QVERIFY(writer.readFile(path, back));
    QCOMPARE(back, QStringList{QStringLiteral("Рефлексия")});
    // A failed write leaves the old list.
    QVERIFY(!writer.writeFile(path, {QString(PhraseListFile::kMaxPhraseLength + 1, QLatin1Char('x'))}));
    QVERIFY(writer.readFile(path, back));
    QCOMPARE(back, QStringList{QStringLiteral("Рефлексия")});
    QVERIFY(!writer.writeFile(env.path(QStringLiteral("no/such/folder/x.lst")), {QStringLiteral("a")}));
    QVERIFY(!writer.errorString().isEmpty());
}

// Three lists go into the Menu folder: one with a separator, one with ampersands, an empty phrase
// and a tab, and one that is not Base64 and so reads as an empty list.
void TestPhrases::menusFromLists()
{
    TestEnv env(false);
    const QString dir = env.path(QStringLiteral("Menu"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/Stages.lst"),
                               PhraseListFile::encode({"Организационный момент", "-", "Рефлексия"})));
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/ActivityTeacher.lst"),
                               PhraseListFile::encode({"Вопросы & ответы", "", "Tab\tи &P"})));
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/CommunicativeResults.lst"), "*** !!! ###"));
    QWidget owner;
    const QIcon icon = owner.style()->standardIcon(QStyle::SP_FileIcon);
    PhraseMenus menus(&owner, icon, [](const QString&) {});
    menus.setMenuDir(dir);
    menus.PopupGeneration();

    QCOMPARE(menuCaptions(menus.ContentLessMenu()),
             (QStringList{"Организационный момент", "-", "Рефлексия"}));
    // Items are named by a per-menu prefix and their index, separators included.
    QCOMPARE(menuNames(menus.ContentLessMenu()), (QStringList{"Stg0", "Stg1", "Stg2"}));
    QVERIFY(menus.ContentLessMenu()->actions().at(1)->isSeparator());
    // Captions double every ampersand so it shows instead of marking a mnemonic, and the tab
    // becomes a space; an empty phrase stays an empty item rather than a separator.
    QCOMPARE(menuCaptions(menus.ActivityTeacher()), (QStringList{"Вопросы && ответы", "", "Tab и &&P"}));
    QCOMPARE(menuNames(menus.ActivityTeacher()), (QStringList{"AT0", "AT1", "AT2"}));
    // Every item carries the icon passed to the constructor and no shortcut.
    for (QAction* a : menus.ActivityTeacher()->actions()) {
        QVERIFY(!a->icon().isNull());
        QVERIFY(a->shortcut().isEmpty());
    }
    // phraseOf() gives the phrase as written in the list, with single ampersands, not the caption.
    // StudentActivity, LichNostMenu, RegulMenu and PoznMenu have no file in the folder, and
    // CommMenu's file decodes to nothing.
    QCOMPARE(PhraseMenus::phraseOf(menus.ActivityTeacher()->actions().at(0)),
             QStringLiteral("Вопросы & ответы"));
    // Lists that are missing or say nothing.
    for (QMenu* m : {menus.StudentActivity(), menus.LichNostMenu(), menus.RegulMenu(), menus.PoznMenu(),
                     menus.CommMenu()})
        QVERIFY(m->actions().isEmpty());
    // The menus are the owner's, under their names.
    QCOMPARE(owner.findChild<QMenu*>(QStringLiteral("ContentLessMenu")), menus.ContentLessMenu());
    QCOMPARE(owner.findChild<QMenu*>(QStringLiteral("CommMenu")), menus.CommMenu());
}

void TestPhrases::missingFilesLeaveMenusEmpty()
{
    TestEnv env(false);
    QWidget owner;
    PhraseMenus menus(&owner, QIcon(), [](const QString&) {});
    menus.setMenuDir(env.path(QStringLiteral("Menu"))); // no such folder
    menus.PopupGeneration();
    // A missing menu folder is no error; all kCount menus exist and stay empty.
    for (int i = 0; i < PhraseMenus::kCount; ++i)
        QVERIFY(menus.menu(i)->actions().isEmpty());
}

void TestPhrases::rebuildReplacesEveryItem()
{
    TestEnv env(false);
    const QString dir = env.path(QStringLiteral("Menu"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/Stages.lst"), PhraseListFile::encode({"А", "Б"})));
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/CognitiveResults.lst"), PhraseListFile::encode({"В"})));
    QWidget owner;
    PhraseMenus menus(&owner, QIcon(), [](const QString&) {});
    menus.setMenuDir(dir);
    menus.PopupGeneration();
    // Only Stages.lst is rewritten before the next build, so this QPointer to an item of the
    // untouched CognitiveResults.lst tells whether the rebuild deleted every item.
    QPointer<QAction> old = menus.PoznMenu()->actions().at(0);
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/Stages.lst"), PhraseListFile::encode({"Г"})));
    menus.PopupGeneration();
    QCOMPARE(menuCaptions(menus.ContentLessMenu()), QStringList{"Г"});
    QCOMPARE(menuCaptions(menus.PoznMenu()), QStringList{"В"});
    QVERIFY(old.isNull()); // freed, also where the file did not change
    // A list file removed between builds empties its menu instead of leaving the previous items.
    QFile::remove(dir + QStringLiteral("/Stages.lst"));
    menus.PopupGeneration();
    QVERIFY(menus.ContentLessMenu()->actions().isEmpty());
}

// Triggering an item calls the callback with the phrase as stored in the list, ampersands
// untouched, in the order the items are triggered.
void TestPhrases::clickHandsThePhraseOver()
{
    TestEnv env(false);
    const QString dir = env.path(QStringLiteral("Menu"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(TestEnv::writeFile(dir + QStringLiteral("/PersonalResults.lst"),
                               PhraseListFile::encode({"Проявляют интерес", "A && B &x"})));
    QWidget owner;
    QStringList inserted;
    PhraseMenus menus(&owner, QIcon(), [&](const QString& p) { inserted << p; });
    menus.setMenuDir(dir);
    menus.PopupGeneration();
    menus.LichNostMenu()->actions().at(1)->trigger();
    menus.LichNostMenu()->actions().at(0)->trigger();
    QCOMPARE(inserted, (QStringList{"A && B &x", "Проявляют интерес"}));
}

// Columns 0 to 10 of the table; an empty name means menuForColumn() returns no menu for that
// column.
void TestPhrases::menuOfEachColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("menu");
    const QStringList names = {
        "", "ContentLessMenu", "",          "",         "ActivityTeacher", "StudentActivity",
        "", "LichNostMenu",    "RegulMenu", "PoznMenu", "CommMenu"};
    for (int c = 0; c < names.size(); ++c)
        QTest::addRow("column %d", c) << c << names.at(c);
}

void TestPhrases::menuOfEachColumn()
{
    QFETCH(int, column);
    QFETCH(QString, menu);
    QWidget owner;
    PhraseMenus menus(&owner, QIcon(), [](const QString&) {});
    QMenu* m = menus.menuForColumn(column);
    // A null menu is compared as an empty name.
    QCOMPARE(m ? m->objectName() : QString(), menu);
}

// For each list in lists(), the staged .lst must decode to the lines of the .txt source of the
// same base name, chopped(4) dropping ".lst", with no empty phrase, and its bytes must equal what
// encode() writes for those phrases.
void TestPhrases::shippedListsMatchTheirSources()
{
    const QString staged = TestEnv::stagedDataDir() + QStringLiteral("Menu/");
    const QString sources = TestEnv::sourceDir() + QStringLiteral("/data/src/Menu/");
    for (const PhraseMenus::List& list : PhraseMenus::lists()) {
        const QString name = QString::fromLatin1(list.fileName);
        QStringList phrases;
        PhraseListFile reader;
        QVERIFY2(reader.readFile(staged + name, phrases), qPrintable(name + reader.errorString()));
        QString source =
            QString::fromUtf8(TestEnv::readFile(sources + name.chopped(4) + QStringLiteral(".txt")));
        QCOMPARE(phrases, PhraseListFile::splitLines(source));
        // Every line is a phrase or a separator: no empty items.
        QVERIFY(!phrases.contains(QString()));
        // Written exactly as the phrase editor writes them.
        QCOMPARE(TestEnv::readFile(staged + name), PhraseListFile::encode(phrases));
    }
}

// The phrase list fuzzer's seeds and the inputs it once broke: a "broken_*"
// seed is refused with a message and leaves the list as it was, any other
// seed is read; whatever is read is within the limits, one line a phrase,
// and writes and reads back the same.
void TestPhrases::fuzzSeedsAndRegressions_data()
{
    // Adds one row per input of the phrases fuzzer and its regression folder, each carrying its
    // path; a failed QVERIFY means they could not be listed.
    QVERIFY(TestEnv::addFuzzInputRows(QStringLiteral("phrases"),
                                      QStringLiteral("tests/card/regressions/phrases")));
}

void TestPhrases::fuzzSeedsAndRegressions()
{
    QFETCH(QString, path);
    PhraseListFile reader;
    const QStringList kept = {QStringLiteral("kept")};
    QStringList phrases = kept;
    const bool read = reader.readFile(path, phrases);
    // Seeds must be read exactly when they are not broken_ seeds; a regression input may be read
    // or refused but must then pass the checks below.
    if (!TestEnv::isRegression(path))
        QVERIFY2(read != TestEnv::isBrokenSeed(path), qPrintable(reader.errorString()));
    if (!read) {
        QVERIFY(!reader.errorString().isEmpty());
        QCOMPARE(phrases, kept);
        return;
    }
    // What was read must keep the reader's limits and hold no line break inside a phrase, so the
    // writer accepts it and the reader returns the same list.
    QVERIFY(phrases.size() <= PhraseListFile::kMaxPhrases);
    for (const QString& phrase : std::as_const(phrases)) {
        QVERIFY(phrase.size() <= PhraseListFile::kMaxPhraseLength);
        QVERIFY(!phrase.contains(QLatin1Char('\r')) && !phrase.contains(QLatin1Char('\n')));
    }
    QByteArray written;
    QBuffer out(&written);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY2(reader.write(phrases, &out), qPrintable(reader.errorString()));
    QStringList back;
    QVERIFY(reader.read(written, back));
    QCOMPARE(back, phrases);
}

// Generates main(), which runs each test slot; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_MAIN(TestPhrases)
#include "tst_phrases.moc"
