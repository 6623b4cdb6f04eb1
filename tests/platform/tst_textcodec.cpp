#include "platform/TextCodec.h"

#include <QTest>

class TestTextCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripsEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(TextCodec::toWindows1251(TextCodec::fromWindows1251(all)), all);
    }

    void chooseEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ansi");
        QTest::newRow("russian") << QStringLiteral("Урок № 5 «ИЗО» — ёж…") << true;
        QTest::newRow("greek") << QStringLiteral("Тема: α-распад") << false;
        QTest::newRow("ascii") << QStringLiteral("plain") << true;
    }
    void chooseEncoding()
    {
        QFETCH(QString, text);
        QFETCH(bool, ansi);
        const QByteArray bytes = TextCodec::encodeAnsiOrUtf8(text);
        QCOMPARE(!bytes.startsWith("\xEF\xBB\xBF"), ansi);
        QCOMPARE(TextCodec::decode(bytes), text);
    }

    void decodesUtf8WithoutMark()
    {
        QCOMPARE(TextCodec::decode(QStringLiteral("Привет").toUtf8()), QStringLiteral("Привет"));
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
