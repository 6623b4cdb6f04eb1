/*
 * Tests TextCodec's conversions between text and bytes: exact Windows-1251 round trips, the choice
 * encodeAnsiOrUtf8 makes between that code page and UTF-8 with a mark, and how decode handles
 * marks, unmarked UTF-8 and broken UTF-16. The encoding checks end by decoding what was encoded,
 * so an encoding choice passes only if decode later reads the bytes back as the same text.
 */
#include "platform/TextCodec.h"

#include <QTest>

class TestTextCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // All 256 byte values must survive decoding and re-encoding, so no two bytes map to the same
    // character.
    void roundTripsEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(TextCodec::toWindows1251(TextCodec::fromWindows1251(all)), all);
    }

    // ansi is true where the text must be stored in the code page, false where it must go out as
    // UTF-8 with the mark.
    void chooseEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ansi");
        QTest::newRow("russian") << QStringLiteral("Урок № 5 «ИЗО» — ёж…") << true;
        QTest::newRow("greek") << QStringLiteral("Тема: α-распад") << false;
        QTest::newRow("ascii") << QStringLiteral("plain") << true;
        // Text that fits the code page but whose bytes would read as other text.
        QTest::newRow("bytes form UTF-8") << QStringLiteral("Р«") << false;
        QTest::newRow("bytes begin with a UTF-8 mark") << QStringLiteral("п»їтема") << false;
        QTest::newRow("bytes begin with a UTF-16 mark") << QStringLiteral("яю урок") << false;
        // Expected in the code page because, with the other text around it, the bytes as a whole
        // no longer read as other text.
        QTest::newRow("one such pair among other text") << QStringLiteral("Р« урок") << true;
    }
    void chooseEncoding()
    {
        QFETCH(QString, text);
        QFETCH(bool, ansi);
        const QByteArray bytes = TextCodec::encodeAnsiOrUtf8(text);
        // ansi is true exactly when the output lacks the UTF-8 mark.
        QCOMPARE(!bytes.startsWith("\xEF\xBB\xBF"), ansi);
        QCOMPARE(TextCodec::decode(bytes), text);
    }

    // A surrogate without its pair cannot be written back in any encoding.
    void unpairedSurrogatesBecomeReplacements_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Each row is six bytes of UTF-16 starting with its byte order mark; a lone surrogate
        // decodes to U+FFFD, a valid pair to one character.
        QTest::newRow("low alone, LE") << QByteArray("\xFF\xFE\x00\xDC"
                                                     "A\x00",
                                                     6)
                                       << QStringLiteral("\uFFFDA");
        QTest::newRow("high at the end, LE") << QByteArray("\xFF\xFE"
                                                           "A\x00\x3D\xD8",
                                                           6)
                                             << QStringLiteral("A\uFFFD");
        QTest::newRow("high before a letter, BE") << QByteArray("\xFE\xFF\xD8\x3D\x00"
                                                                "A",
                                                                6)
                                                  << QStringLiteral("\uFFFDA");
        QTest::newRow("a pair stays, LE")
            << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << QStringLiteral("\U0001F600");
    }
    void unpairedSurrogatesBecomeReplacements()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString decoded = TextCodec::decode(bytes);
        QCOMPARE(decoded, text);
        // Re-encoding the decoded text must give it back unchanged, which holds once lone
        // surrogates are replaced.
        QCOMPARE(TextCodec::decode(TextCodec::encodeAnsiOrUtf8(decoded)), decoded);
    }

    // Valid UTF-8 without any mark is read as UTF-8, not as the code page.
    void decodesUtf8WithoutMark()
    {
        QCOMPARE(TextCodec::decode(QStringLiteral("Привет").toUtf8()), QStringLiteral("Привет"));
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
