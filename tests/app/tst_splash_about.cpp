/*
 * Tests the splash window (TForm6), the About box (TForm7), the splash delay taken from an
 * environment variable, and the bundled toolbar icons. checkPicture samples both windows' grabbed
 * images for the shared artwork: a green logo shield, a light page, a green bottom band, and
 * enough dark pixels where the title lies. The splash tests check its fixed size, frameless splash
 * type, a single-shot timer that starts when the window is built, and centring on the primary
 * screen. The About tests check its fixed size, the button layout below the picture, and the
 * update button's signal.
 */
#include "app/About.h"
#include "app/Program.h"
#include "app/SplashForm.h"
#include "services/Artwork.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

bool greenish(QRgb c)
{
    // Green must beat red by more than 20 and also beat blue. For example, (40, 120, 60) passes
    // but (100, 115, 60) does not.
    return qGreen(c) > qRed(c) + 20 && qGreen(c) > qBlue(c);
}

bool light(QRgb c)
{
    // Each channel must be near white: red and green above 220, blue above 210.
    return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 210;
}

// The shared picture: paper, the logo's green shield, the green band.
void checkPicture(const QImage& image)
{
    QVERIFY(greenish(image.pixel(8 + 20, 8 + 60))); // the shield of the logo
    QVERIFY(light(image.pixel(420, 230)));          // the page
    QVERIFY(greenish(image.pixel(360, 320)));       // the band along the bottom
    int dark = 0;                                   // the title's letters
    // The box is 334 × 60 = 20040 pixels. More than 1000 of them must have gray below 110 for the
    // title's letters to count as drawn.
    for (int y = 40; y < 100; ++y)
        for (int x = 186; x < 520; ++x)
            dark += qGray(image.pixel(x, y)) < 110;
    QVERIFY2(dark > 1000, qPrintable(QString::number(dark)));
}

} // namespace

class TestSplashAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splashWindow()
    {
        // Built with the default delay: a 3000 ms single-shot timer that is already running. The
        // window is centred on the primary screen's available area to within a pixel.
        TForm6 splash;
        QCOMPARE(splash.size(), QSize(720, 337));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.windowType(), Qt::SplashScreen);
        QCOMPARE(splash.Timer1->interval(), 3000);
        QVERIFY(splash.Timer1->isSingleShot());
        QVERIFY(splash.Timer1->isActive());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);
        checkPicture(splash.grab().toImage());
    }

    void waitEndsOnlyWhenTheTimerHasFired()
    {
        // A 20 ms timer keeps the wait short.
        TForm6 splash(20);
        bool otherEventsRan = false;
        // A zero-time timer fires only if waitForTimer lets the event loop run. otherEventsRan
        // shows that it does.
        QTimer::singleShot(0, [&] { otherEventsRan = true; });
        splash.showAndPaint();
        splash.waitForTimer();
        QVERIFY(!splash.Timer1->isActive());
        QVERIFY(otherEventsRan);
        splash.waitForTimer(); // already over: returns at once
    }

    void splashTime_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("ms");
        // Unset, non-numeric and negative values all give the 3000 ms default. Only "0" turns the
        // delay off.
        QTest::newRow("unset") << QByteArray() << 3000;
        QTest::newRow("skipped by a test") << QByteArray("0") << 0;
        QTest::newRow("junk") << QByteArray("fast") << 3000;
        QTest::newRow("negative") << QByteArray("-5") << 3000;
    }
    void splashTime()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, ms);
        if (value.isNull())
            qunsetenv("SOVAREL_TEST_SPLASH_MS");
        else
            qputenv("SOVAREL_TEST_SPLASH_MS", value);
        QCOMPARE(Program::splashMilliseconds(), ms);
        // Cleared after each row, so the variable cannot reach later rows or tests.
        qunsetenv("SOVAREL_TEST_SPLASH_MS");
    }

    void aboutBox()
    {
        QMainWindow main;
        TForm7 about(&main);
        QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(about.size(), QSize(714, 370));
        // Minimum and maximum sizes are equal, so the box cannot be resized.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.BitBtn3->text(), QStringLiteral("Проверить обновления"));
        QCOMPARE(about.BitBtn2->text(), QStringLiteral("Закрыть"));
        QCOMPARE(about.BitBtn3->size(), QSize(161, 25));
        QCOMPARE(about.BitBtn2->size(), QSize(161, 25));
        // Along the bottom edge, below the picture.
        QVERIFY(about.BitBtn2->geometry().bottom() < 370);
        // 337 is the splash's height. The Close button lies between that line and the box's bottom
        // edge at 370.
        QVERIFY(about.BitBtn2->geometry().top() >= 337);
        QVERIFY(!about.BitBtn3->isEnabled());
        QVERIFY(!about.AutoVerUpdate);
        checkPicture(about.grab().toImage());

        QSignalSpy spy(&about, &TForm7::checkUpdatesRequested);
        // The update button starts out disabled. It is enabled here so the click can emit
        // checkUpdatesRequested, which happens once, and the box stays open.
        about.BitBtn3->setEnabled(true);
        about.showAbout();
        QTest::mouseClick(about.BitBtn3, Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
        QVERIFY(about.isVisible());
    }

    void everyToolbarPictureIsBundled_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"document-new", "document-open", "document-save", "document-export",
                                 "document-print-preview", "document-print", "help-contents"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyToolbarPictureIsBundled()
    {
        QFETCH(QString, name);
        const QImage image = Artwork::bundledIcon(name).pixmap(32, 32).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        // More than 100 of the 1024 pixels must be mostly opaque (alpha above 128), so an empty or
        // missing icon fails.
        QVERIFY2(opaque > 100, qPrintable(QString::number(opaque)));
    }
};

QTEST_MAIN(TestSplashAbout)
#include "tst_splash_about.moc"
