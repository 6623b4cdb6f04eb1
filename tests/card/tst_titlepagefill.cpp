#include "card/TitlePage.h"
#include "common/TitlePageSamples.h"
#include "compose/CardComposer.h"
#include "formats/MainXml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using TD = TitlePageData;

namespace {

const QString Prompt = TD::RowPrompt;

} // namespace

// The title page form filled with a card's title page, as Open fills it.
class TestTitlePageFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsTheForm();
    void formHoldsWhatAsFilledSays_data();
    void formHoldsWhatAsFilledSays();
};

// The form after reading: rows shown one by one, the rest hidden with the
// prompt, every box ticked as stored, Edit3 usable when "other" is ticked.
void TestTitlePageFill::fillsTheForm()
{
    TitlePage page;
    page.resize(1000, 800);
    page.show();
    TD wide = filledTitlePage();
    wide.counts = {5, 5, 5, 4};
    for (int g = 0; g < TD::GroupCount; ++g)
        for (int i = 0; i < TD::MaxRows[g]; ++i)
            wide.rows[g][i] = u"Старое"_s;
    page.setData(wide); // the previous card

    TD d = filledTitlePage();
    d.other = true;
    d.otherText.clear();
    TD read;
    QVERIFY(MainXml::read(MainXml::write(d), read));
    page.fill(read);

    QCOMPARE(page.data(), d);
    const auto combo = [&](const char* name) { return page.findChild<QComboBox*>(QLatin1String(name)); };
    QVERIFY(combo("ComboBox11")->isVisible());
    QCOMPARE(combo("ComboBox11")->currentText(), u"Закрепить"_s);
    QVERIFY(combo("ComboBox10")->isVisible());
    QVERIFY(!combo("ComboBox4")->isVisible());
    QCOMPARE(combo("ComboBox4")->currentText(), Prompt);
    QVERIFY(!combo("ComboBox18")->isVisible());
    QVERIFY(page.findChild<QPushButton*>(u"BitBtn8"_s)->isVisible());
    QCOMPARE(page.findChild<QDateEdit*>(u"DateTimePicker1"_s)->date(), QDate(2015, 12, 14));
    QVERIFY(page.findChild<QCheckBox*>(u"CheckBox1"_s)->isChecked());
    QVERIFY(!page.findChild<QCheckBox*>(u"CheckBox2"_s)->isChecked());
    QVERIFY(page.findChild<QCheckBox*>(u"CheckBox4"_s)->isChecked());
    QVERIFY(page.findChild<QLineEdit*>(u"Edit3"_s)->isEnabled());
    QCOMPARE(page.findChild<QLineEdit*>(u"Edit3"_s)->text(), QString());
}

// The export without windows composes from CardComposer::FilledTitlePage(); it
// must be what the form holds once Open has filled it.
void TestTitlePageFill::formHoldsWhatAsFilledSays_data()
{
    QTest::addColumn<TitlePageData>("data");
    TitlePageData plain;
    plain.subject = u"Математика"_s;
    plain.counts = {2, 1, 0, 3};
    plain.rows[TitlePageData::Educational][0] = u"научить"_s;
    plain.rows[TitlePageData::Educational][1] = u"закрепить"_s;
    plain.rows[TitlePageData::Educational][3] = u"скрытая строка"_s; // beyond the shown rows
    plain.rows[TitlePageData::FormsOfWork][2] = QString();
    QTest::newRow("rows shown and hidden") << plain;

    TitlePageData counts;
    counts.counts = {9, -1, 5, 7}; // more than a group holds, and less than none
    for (auto& group : counts.rows)
        group.fill(u"строка"_s);
    QTest::newRow("counts out of range") << counts;

    TitlePageData other;
    other.other = false;
    other.otherText = u"без галочки"_s;
    other.computer = other.whiteboard = true;
    QTest::newRow("other text without its box") << other;

    TitlePageData longText;
    longText.topic = QString(40000, u'т');
    longText.lessonType = QString(33000, u'у');
    longText.other = true;
    longText.otherText = QString(32768, u'д');
    QTest::newRow("texts longer than a line edit") << longText;

    TitlePageData dates;
    dates.date = QDate(1, 2, 3);
    QTest::newRow("date before the field's range") << dates;

    TitlePageData prompts; // everything at its prompt
    QTest::newRow("a new card") << prompts;
}

void TestTitlePageFill::formHoldsWhatAsFilledSays()
{
    QFETCH(TitlePageData, data);
    TitlePage page;
    page.fill(data);
    const TitlePageData held = page.data();
    const TitlePageData model = CardComposer::FilledTitlePage(data);
    QCOMPARE(held.subject, model.subject);
    QCOMPARE(held.topic.size(), model.topic.size());
    QCOMPARE(held.date, model.date);
    QCOMPARE(held.counts, model.counts);
    QCOMPARE(held.rows, model.rows);
    QCOMPARE(held.otherText, model.otherText);
    QVERIFY(held == model);
}

QTEST_MAIN(TestTitlePageFill)
#include "tst_titlepagefill.moc"
