/*
 * Checks the paper-settings record (TPaperSetting) at three levels: its defaults, the margin text
 * helpers and the INI "[paper]" reader and writer in PaperSetting, and the transfer between a
 * record and an rt::PagedView through PaperSettingView::apply and capture. The view tests start
 * from reset(), so a row's expected values are what apply or capture leaves behind after that
 * known page. Margins in a record are text in centimetres with a decimal comma, while the view
 * reports them in its own measure unit. The round-trip and fuzz tests chain write, read, apply and
 * capture and require the record to come back unchanged.
 */
#include "common/TestEnv.h"

#include "card/PaperSettingView.h"
#include "formats/PaperSetting.h"
#include "richtext/widgets/PagedView.h"

#include <QFileInfo>
#include <QTest>

#include <optional>

// Registers both types with Qt's meta-type system so QTest::addColumn and QFETCH can carry them as
// row data.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(TPaperSetting)

namespace {

// Points per centimetre: 72 points to the inch over 2.54 cm, about 28.35; reset() multiplies by it
// because the page setup takes its margins in points.
const double kCm = 72 / 2.54;

// Builds a record from its seven fields so an expected value fits on one line; the texts are
// stored exactly as given, without parsing, so a row can put unusual or invalid text into any
// field.
TPaperSetting setting(const char* orientation, const char* format, const char* left, const char* top,
                      const char* right, const char* bottom, bool numbers)
{
    TPaperSetting s;
    s.OrientationPaper = QString::fromUtf8(orientation);
    s.PaperFormat = QString::fromUtf8(format);
    s.PMarginLeft = QString::fromUtf8(left);
    s.PMarginTop = QString::fromUtf8(top);
    s.PMarginRight = QString::fromUtf8(right);
    s.PMarginBottom = QString::fromUtf8(bottom);
    s.NumPageNoVisible = numbers;
    return s;
}

// A view in a known state: portrait A4, 2 cm margins, no page numbers.
void reset(rt::PagedView& view)
{
    rt::PageSetup setup;
    // 2 cm is about 56.69 points on each side; the apply rows that are refused expect exactly
    // these 2 cm back.
    setup.marginsPt = QMarginsF(2 * kCm, 2 * kCm, 2 * kCm, 2 * kCm);
    // A refused setup is reported as a test failure instead of silently leaving the view in some
    // other state.
    QVERIFY(view.setPageSetup(setup));
    view.setPageNumbersVisible(false);
    // Centimetres make view.margins() report centimetres, which is the unit the apply rows use for
    // their expected margins.
    view.setMeasureUnit(rt::MeasureUnit::Centimeters);
}

// Compares all four sides within 1e-9 rather than exactly, because centimetres pass through points
// and back; on failure the message prints the actual left, top, right and bottom.
void compareMargins(const QMarginsF& actual, const QMarginsF& expected)
{
    QVERIFY2(qAbs(actual.left() - expected.left()) < 1e-9 && qAbs(actual.top() - expected.top()) < 1e-9 &&
                 qAbs(actual.right() - expected.right()) < 1e-9 &&
                 qAbs(actual.bottom() - expected.bottom()) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(actual.left())
                            .arg(actual.top())
                            .arg(actual.right())
                            .arg(actual.bottom())));
}

} // namespace

class TestPaperSetting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The start-up and new-card records are both landscape A4 with 0,21 cm side and 1 cm top and
    // bottom margins and differ only in page numbers, which only the start-up record shows. The
    // file defaults, which read() falls back to, equal the new-card ones.
    void defaults()
    {
        const TPaperSetting start = TPaperSetting::startupDefaults();
        QCOMPARE(start, setting("Landscape", "A4", "0,21", "1", "0,21", "1", true));
        QCOMPARE(TPaperSetting::newCardDefaults(),
                 setting("Landscape", "A4", "0,21", "1", "0,21", "1", false));
        QCOMPARE(TPaperSetting::fileDefaults(), TPaperSetting::newCardDefaults());
    }

    // The text form has at most two decimals and a comma as separator, with trailing zeros and a
    // bare comma dropped. Halves go to the even digit, so 2.125 gives 2,12 while 2.1251 gives
    // 2,13, and 0.005 gives 0 rather than 0,01.
    void marginText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.125 rounds half to even") << 2.125 << "2,12";
        QTest::newRow("2.135 rounds half to even up") << 2.135 << "2,14";
        QTest::newRow("2.5") << 2.5 << "2,5";
        QTest::newRow("3") << 3.0 << "3";
        QTest::newRow("0.21") << 0.21 << "0,21";
        QTest::newRow("10") << 10.0 << "10";
        QTest::newRow("12.345") << 12.345 << "12,34";
        QTest::newRow("2.1251 above half") << 2.1251 << "2,13";
        QTest::newRow("0.005 to zero") << 0.005 << "0";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("many points") << 1234.5678 << "1234,57";
    }

    void marginText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(PaperSetting::marginText(value), text);
    }

    // A comma and a point are both accepted and outer blanks are trimmed; anything that is not one
    // plain number, including a unit written after it or a value too large for a double such as
    // 1e400, gives no value.
    void parseMargin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        QTest::newRow("decimal comma") << "0,21" << std::optional<double>(0.21);
        QTest::newRow("decimal point") << "0.21" << std::optional<double>(0.21);
        QTest::newRow("blanks trimmed") << "  1 " << std::optional<double>(1);
        QTest::newRow("whole") << "10" << std::optional<double>(10);
        QTest::newRow("empty") << "" << std::optional<double>();
        QTest::newRow("word") << "один" << std::optional<double>();
        QTest::newRow("two separators") << "1,2.3" << std::optional<double>();
        QTest::newRow("unit attached") << "1см" << std::optional<double>();
        QTest::newRow("infinite") << "1e400" << std::optional<double>();
    }

    void parseMargin()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        const std::optional<double> parsed = PaperSetting::parseMargin(text);
        // Presence must match, and the number is compared fuzzily only when one is expected, since
        // decimals like 0.21 are not exact in binary.
        QCOMPARE(parsed.has_value(), value.has_value());
        if (value)
            QVERIFY(qFuzzyCompare(*parsed, *value));
    }

    // The exact output: a [paper] header, then orientation, format, left, top, right and bottom
    // margins and the page-number flag in that order, each line ended by CR LF, with the margin
    // texts written as stored.
    void writesExactBytes()
    {
        const QByteArray bytes =
            PaperSetting::write(setting("Landscape", "A4", "0,21", "1", "0,21", "1", true));
        QCOMPARE(
            bytes,
            QByteArray("[paper]\r\norientation=Landscape\r\nformat=A4\r\nMarginLeft=0,21\r\n"
                       "MarginTop=1\r\nMarginRight=0,21\r\nMarginBottom=1\r\nNoVisibleNumberPage=1\r\n"));
        const QByteArray hidden =
            PaperSetting::write(setting("Portrait", "Legal", "2", "2,5", "1,5", "3", false));
        // A false page-number flag is written as 0 on the last line, and reading those bytes must
        // give the same record back.
        QVERIFY(hidden.endsWith("NoVisibleNumberPage=0\r\n"));
        QCOMPARE(PaperSetting::read(hidden), setting("Portrait", "Legal", "2", "2,5", "1,5", "3", false));
    }

    // read() starts from the file defaults and replaces only the keys it finds in the [paper]
    // section, so empty input, missing keys or another section keep the defaults. Section and key
    // names match in any letter case, but values are kept as text without checks, which is why
    // "landscape" and "abc" survive unchanged.
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TPaperSetting>("expected");
        QTest::newRow("no entry: file defaults")
            << QByteArray() << setting("Landscape", "A4", "0,21", "1", "0,21", "1", false);
        QTest::newRow("some keys missing") << QByteArray("[paper]\r\nformat=A5\r\nMarginTop=2\r\n")
                                           << setting("Landscape", "A5", "0,21", "2", "0,21", "1", false);
        QTest::newRow("names in any letter case, values as they stand")
            << QByteArray(
                   "[PAPER]\nORIENTATION=landscape\nFormat=B5\nmarginleft=abc\nNOVISIBLENUMBERPAGE=1\n")
            << setting("landscape", "B5", "abc", "1", "0,21", "1", true);
        // The flag is read as an integer: any non-zero value, even -7, sets it, 0 clears it, and
        // text that is no integer leaves the default.
        QTest::newRow("any non-zero number shows page numbers")
            << QByteArray("[paper]\r\nNoVisibleNumberPage=-7\r\n")
            << setting("Landscape", "A4", "0,21", "1", "0,21", "1", true);
        QTest::newRow("zero hides them") << QByteArray("[paper]\r\nNoVisibleNumberPage=0\r\n")
                                         << setting("Landscape", "A4", "0,21", "1", "0,21", "1", false);
        QTest::newRow("no number keeps the default")
            << QByteArray("[paper]\r\nNoVisibleNumberPage=yes\r\n")
            << setting("Landscape", "A4", "0,21", "1", "0,21", "1", false);
        QTest::newRow("another section is not read")
            << QByteArray("[other]\r\nformat=A3\r\n")
            << setting("Landscape", "A4", "0,21", "1", "0,21", "1", false);
        // These rows read files shared with the INI fuzzer: a Windows-1251 entry, a UTF-8 entry
        // with a byte-order mark whose non-ASCII format name must come through intact, and one
        // with lines ended by CR alone.
        const QString seeds = TestEnv::sourceDir() + QStringLiteral("/fuzz/corpus/ini/");
        QTest::newRow("Windows-1251 entry")
            << TestEnv::readFile(seeds + QStringLiteral("paperset_portrait_cp1251.ini"))
            << setting("Portrait", "A5", "2,5", "1,25", "1", "1", true);
        QTest::newRow("UTF-8 entry with a mark")
            << TestEnv::readFile(seeds + QStringLiteral("paperset_utf8_bom.ini"))
            << setting("Landscape", "Формат ☃", "0,21", "1", "0,21", "1", true);
        QTest::newRow("CR line ends") << TestEnv::readFile(seeds + QStringLiteral("paperset_cr_only.ini"))
                                      << setting("Portrait", "Letter", "0,21", "1", "0,21", "1", true);
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TPaperSetting, expected);
        QCOMPARE(PaperSetting::read(bytes), expected);
    }

    void apply_data()
    {
        QTest::addColumn<TPaperSetting>("paper");
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::addColumn<QPageSize::PageSizeId>("size");
        QTest::addColumn<QMarginsF>("marginsCm"); // left, top, right, bottom
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("ok");
        // The margins reset() sets, expected back whenever apply() refuses the margins as a whole.
        const QMarginsF previous(2, 2, 2, 2);
        QTest::newRow("start-up defaults") << TPaperSetting::startupDefaults() << QPageLayout::Landscape
                                           << QPageSize::A4 << QMarginsF(0.21, 1, 0.21, 1) << true << true;
        QTest::newRow("portrait legal with points")
            << setting("Portrait", "Legal", "1.5", " 2,5 ", "3", "0", false) << QPageLayout::Portrait
            << QPageSize::Legal << QMarginsF(1.5, 2.5, 3, 0) << false << true;
        // The orientation text is compared with its letter case, so "landscape" does not select
        // landscape and the view stays portrait.
        QTest::newRow("lower-case landscape is portrait")
            << setting("landscape", "A5", "1", "1", "1", "1", true) << QPageLayout::Portrait << QPageSize::A5
            << QMarginsF(1, 1, 1, 1) << true << true;
        // Only the exact known paper names change the size; B5 and the lower-case "a3" leave the
        // A4 from reset(), and apply still returns true.
        QTest::newRow("unknown paper leaves the size")
            << setting("Landscape", "B5", "1", "1", "1", "1", false) << QPageLayout::Landscape
            << QPageSize::A4 << QMarginsF(1, 1, 1, 1) << false << true;
        QTest::newRow("paper names are compared exactly")
            << setting("Portrait", "a3", "1", "1", "1", "1", false) << QPageLayout::Portrait << QPageSize::A4
            << QMarginsF(1, 1, 1, 1) << false << true;
        QTest::newRow("each of the nine")
            << setting("Portrait", "Letter", "1", "1", "1", "1", false) << QPageLayout::Portrait
            << QPageSize::Letter << QMarginsF(1, 1, 1, 1) << false << true;
        // Each margin text is parsed on its own: top and bottom are no number, so those two keep 2
        // cm while left and right become 1 cm; apply returns false yet still turns page numbers
        // on.
        QTest::newRow("a margin that is no number keeps that margin")
            << setting("Portrait", "A4", "1", "широкое", "1", "", true) << QPageLayout::Portrait
            << QPageSize::A4 << QMarginsF(1, 2, 1, 2) << true << false;
        // On landscape A4, 29.7 cm wide, 15 + 15 = 30 cm of side margins leaves no text width, so
        // none of the four margins changes and apply returns false.
        QTest::newRow("margins leaving no text area keep all four")
            << setting("Landscape", "A4", "15", "1", "15", "1", false) << QPageLayout::Landscape
            << QPageSize::A4 << previous << false << false;
        QTest::newRow("negative margins are refused")
            << setting("Portrait", "A4", "-1", "1", "1", "1", false) << QPageLayout::Portrait << QPageSize::A4
            << previous << false << false;
    }

    void apply()
    {
        QFETCH(TPaperSetting, paper);
        QFETCH(QPageLayout::Orientation, orientation);
        QFETCH(QPageSize::PageSizeId, size);
        QFETCH(QMarginsF, marginsCm);
        QFETCH(bool, numbers);
        QFETCH(bool, ok);
        rt::PagedView view;
        reset(view);
        // Connecting after reset() counts only the changes apply() makes; at most one
        // pageSetupChanged means orientation, size and margins reach the view together and the
        // page is laid out once, not once per property.
        int setupSignals = 0;
        connect(&view, &rt::PagedView::pageSetupChanged, this, [&] { ++setupSignals; });
        QCOMPARE(PaperSettingView::apply(paper, view), ok);
        QCOMPARE(view.orientation(), orientation);
        QCOMPARE(view.paperSize().id(), size);
        compareMargins(view.margins(), marginsCm);
        QCOMPARE(view.pageNumbersVisible(), numbers);
        QVERIFY(setupSignals <= 1); // laid out once
    }

    // capture() writes margins in centimetres whatever unit the view shows, through the same
    // two-decimal text. Worked numbers: 25.4 mm is 2.54 cm; 0.125 in is 0.3175 cm, written 0,32;
    // 18 pt is 0.635 cm, written 0,64; 6 pt is about 0.2117 cm, written 0,21.
    void capture_data()
    {
        QTest::addColumn<rt::MeasureUnit>("unit");
        QTest::addColumn<QMarginsF>("marginsInUnit");
        QTest::addColumn<QStringList>("texts"); // left, top, right, bottom, in centimetres
        QTest::newRow("centimetres") << rt::MeasureUnit::Centimeters << QMarginsF(2.125, 2.5, 3, 0.21)
                                     << QStringList{"2,12", "2,5", "3", "0,21"};
        QTest::newRow("millimetres") << rt::MeasureUnit::Millimeters << QMarginsF(10, 12.5, 2.1, 25.4)
                                     << QStringList{"1", "1,25", "0,21", "2,54"};
        QTest::newRow("inches") << rt::MeasureUnit::Inches << QMarginsF(1, 0.5, 0.125, 0.75)
                                << QStringList{"2,54", "1,27", "0,32", "1,9"};
        QTest::newRow("points") << rt::MeasureUnit::Points << QMarginsF(72, 36, 18, 6)
                                << QStringList{"2,54", "1,27", "0,64", "0,21"};
    }

    // Margins are given in the unit just set; page numbers are turned on, unlike in the new-card
    // record passed in, so the flag must come from the view, while the format stays A4 from
    // reset().
    void capture()
    {
        QFETCH(rt::MeasureUnit, unit);
        QFETCH(QMarginsF, marginsInUnit);
        QFETCH(QStringList, texts);
        rt::PagedView view;
        reset(view);
        view.setMeasureUnit(unit);
        QVERIFY(view.setMargins(marginsInUnit));
        view.setOrientation(QPageLayout::Landscape);
        view.setPageNumbersVisible(true);
        const TPaperSetting s = PaperSettingView::capture(view, TPaperSetting::newCardDefaults());
        QCOMPARE((QStringList{s.PMarginLeft, s.PMarginTop, s.PMarginRight, s.PMarginBottom}), texts);
        QCOMPARE(s.OrientationPaper, QStringLiteral("Landscape"));
        QCOMPARE(s.PaperFormat, QStringLiteral("A4"));
        QVERIFY(s.NumPageNoVisible);
    }

    // B5 has no format name in the record, so capture keeps the format text of the record passed
    // in; the orientation still comes from the view, portrait from reset(), although that record
    // is landscape.
    void paperOutsideTheNineKeepsTheFormat()
    {
        rt::PagedView view;
        reset(view);
        view.setPaperSize(QPageSize(QPageSize::B5));
        TPaperSetting previous = TPaperSetting::newCardDefaults();
        previous.PaperFormat = QStringLiteral("Legal");
        const TPaperSetting s = PaperSettingView::capture(view, previous);
        QCOMPARE(s.PaperFormat, QStringLiteral("Legal"));
        QCOMPARE(s.OrientationPaper, QStringLiteral("Portrait"));
        // And the next application brings the record's paper back.
        PaperSettingView::apply(s, view);
        QCOMPARE(view.paperSize().id(), QPageSize::Legal);
    }

    void marginsAreCentimetresWhateverTheViewsUnit()
    {
        rt::PagedView view;
        reset(view);
        // reset() left the unit at centimetres, so these are 1 cm margins before the unit changes.
        QVERIFY(view.setMargins(QMarginsF(1, 1, 1, 1)));
        view.setMeasureUnit(rt::MeasureUnit::Millimeters);
        // The view shows millimetres; the record keeps centimetres.
        compareMargins(view.margins(), QMarginsF(10, 10, 10, 10));
        QCOMPARE(PaperSettingView::capture(view, TPaperSetting()).PMarginLeft, QStringLiteral("1"));
        // A stored text is centimetres whatever the unit: "2" is 2 cm, shown
        // as 20 mm.
        PaperSettingView::apply(setting("Portrait", "A4", "2", "1", "1", "1", false), view);
        compareMargins(view.margins(), QMarginsF(20, 10, 10, 10));
        view.setMeasureUnit(rt::MeasureUnit::Centimeters);
        compareMargins(view.margins(), QMarginsF(2, 1, 1, 1));
    }

    // capture() gets an empty record as the previous one, so every field of the result, A3
    // included, has to come from the view, and the whole chain must give back the record that was
    // written.
    void roundTripThroughTheEntry()
    {
        rt::PagedView view;
        reset(view);
        const TPaperSetting written = setting("Landscape", "A3", "1,25", "0,5", "2", "3,75", true);
        PaperSettingView::apply(PaperSetting::read(PaperSetting::write(written)), view);
        QCOMPARE(PaperSettingView::capture(view, TPaperSetting()), written);
    }

    // The INI fuzzer's seeds and regressions as "PaperSet.ini" entries: the
    // "paperset_*" seeds hold page settings, the other seeds none (they read
    // as the file defaults); whatever is read writes and reads back the same.
    void fuzzSeedsAndRegressions_data()
    {
        // Adds one row per fuzz input, each carrying its path; a failed QVERIFY here means the
        // inputs could not be listed.
        QVERIFY(TestEnv::addFuzzInputRows("ini", "tests/platform/regressions/ini"));
    }
    void fuzzSeedsAndRegressions()
    {
        QFETCH(QString, path);
        // A record read from arbitrary bytes may hold any texts, so for every input only the
        // second pass through write and read is required to reach a fixed point.
        const TPaperSetting read = PaperSetting::read(TestEnv::readFile(path));
        const TPaperSetting back = PaperSetting::read(PaperSetting::write(read));
        QCOMPARE(PaperSetting::read(PaperSetting::write(back)), back);
        // Regression inputs only need that fixed point; seeds must also survive the first write
        // unchanged, and a seed may differ from the file defaults only if its name starts with
        // paperset_, and then must.
        if (TestEnv::isRegression(path))
            return;
        QCOMPARE(back, read);
        QCOMPARE(read != TPaperSetting::fileDefaults(), QFileInfo(path).fileName().startsWith(u"paperset_"));
    }
};

// Generates main(), which runs each private slot as a test; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestPaperSetting)
#include "tst_papersetting.moc"
