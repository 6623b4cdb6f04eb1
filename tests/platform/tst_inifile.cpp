/*
 * Tests IniFile's pure text functions, lookup and withValue, and its file-backed readString,
 * writeString and writeSection, with TestEnv supplying a scratch directory and raw file reads and
 * writes. The lookup rows fix the parsing rules: any line ending, case-insensitive section and key
 * names, trimmed blanks, the first match wins, and keys outside the asked section are ignored. The
 * write tests compare exact bytes on disk: every line written ends in CRLF, untouched lines keep
 * their order, and a new key goes after the last key of its section. TextCodec builds and decodes
 * test files, and the presence of the UTF-8 mark at the file start shows which encoding a write
 * chose.
 */
#include "common/TestEnv.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the text, the section and key asked for, whether the key must be found and
    // the expected value, which is empty whenever found is false.
    void lookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");

        // Shared CRLF text for the rows that only vary the name asked for or its case.
        const QString crlf = QStringLiteral("[options]\r\nAutoSaveTime=10\r\nupdate=1\r\n");
        QTest::newRow("crlf") << crlf << "options"
                              << "AutoSaveTime" << true << "10";
        QTest::newRow("lf only") << QStringLiteral("[options]\nupdate=1\n") << "options"
                                 << "update" << true << "1";
        QTest::newRow("cr only") << QStringLiteral("[options]\rupdate=1\r") << "options"
                                 << "update" << true << "1";
        QTest::newRow("section case") << crlf << "OPTIONS"
                                      << "AutoSaveTime" << true << "10";
        QTest::newRow("key case") << crlf << "options"
                                  << "autosavetime" << true << "10";
        QTest::newRow("missing key") << crlf << "options"
                                     << "AutoVerUpdate" << false << "";
        QTest::newRow("missing section") << crlf << "other"
                                         << "update" << false << "";
        // x appears earlier in the text but belongs to section a, so asking for it under options
        // must fail.
        QTest::newRow("key of another section")
            << QStringLiteral("[a]\r\nx=1\r\n[options]\r\ny=2\r\n") << "options"
            << "x" << false << "";
        // A key above the first header belongs to no section and is never returned.
        QTest::newRow("key before any section") << QStringLiteral("update=1\r\n[options]\r\n") << "options"
                                                << "update" << false << "";
        QTest::newRow("blanks around")
            << QStringLiteral("  [ options ]  \r\n  update  =  1  \r\n") << "options"
            << "update" << true << "1";
        QTest::newRow("empty value") << QStringLiteral("[options]\r\nupdate=\r\n") << "options"
                                     << "update" << true << "";
        QTest::newRow("value keeps equals") << QStringLiteral("[options]\r\nk=a=b\r\n") << "options"
                                            << "k" << true << "a=b";
        // None of these lines yields a match: not the header missing its bracket, the line with an
        // empty key, the ;-commented update=5 or the control bytes. So update comes from the real
        // [options] header below, giving 1.
        QTest::newRow("junk lines skipped")
            << QStringLiteral("garbage\r\n[options\r\n=novalue\r\n;update=5\r\n\x01\x02\r\n[options]\r\n"
                              "junk here\r\nupdate=1\r\n")
            << "options"
            << "update" << true << "1";
        // With k set twice, the first line wins, so the answer is 1, not 2.
        QTest::newRow("first of duplicates") << QStringLiteral("[options]\r\nk=1\r\nk=2\r\n") << "options"
                                             << "k" << true << "1";
    }
    void lookup()
    {
        QFETCH(QString, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, value);
        // present starts as the opposite of the expected answer, so the check proves lookup
        // actually set it.
        bool present = !found;
        QCOMPARE(IniFile::lookup(text, section, key, &present), value);
        QCOMPARE(present, found);
    }

    // A path in a folder that does not exist gives back the default and reports the key as absent;
    // found starts true so that reset is observed.
    void missingFileGivesDefault()
    {
        TestEnv env(false);
        bool found = true;
        QCOMPARE(IniFile::readString(env.path("none/setting.ini"), "options", "k", "dflt", &found),
                 QStringLiteral("dflt"));
        QVERIFY(!found);
    }

    // Reading cuts values to kMaxValueLength: a 3000-character value is stored but reads back at
    // exactly that length, while a value of the limit's length reads back whole.
    void longValueIsCut()
    {
        TestEnv env(false);
        const QString path = env.path("long.ini");
        const QString value(3000, QLatin1Char('x'));
        QVERIFY(IniFile::writeString(path, "options", "k", value));
        QCOMPARE(IniFile::readString(path, "options", "k", QString()).size(), IniFile::kMaxValueLength);
        const QString fits(IniFile::kMaxValueLength, QLatin1Char('y'));
        QVERIFY(IniFile::writeString(path, "options", "k", fits));
        QCOMPARE(IniFile::readString(path, "options", "k", QString()), fits);
    }

    // Writing to a missing file creates it with the section header and the key, each line ended by
    // CRLF.
    void firstWriteCreatesFileAndSection()
    {
        TestEnv env(false);
        const QString path = env.path("setting.ini");
        QVERIFY(IniFile::writeString(path, "options", "ShutdownAppNormal", "0"));
        QCOMPARE(TestEnv::readFile(path), QByteArray("[options]\r\nShutdownAppNormal=0\r\n"));
    }

    // The input has bare LF ends, a comment line, the section spelled [Options] and a blank line
    // before [tail]. The first write changes AutoSaveTime in place through lower-case names and
    // keeps the stored key spelling. The second appends AutoVerUpdate after update=1, ahead of the
    // blank line.
    void writeKeepsOtherKeysAndLines()
    {
        TestEnv env(false);
        const QString path = env.path("setting.ini");
        QVERIFY(TestEnv::writeFile(
            path, "; comment\n[other]\nx=1\n[Options]\nAutoSaveTime=5\nupdate=1\n\n[tail]\ny=2\n"));
        QVERIFY(IniFile::writeString(path, "options", "autosavetime", "none"));
        QVERIFY(IniFile::writeString(path, "OPTIONS", "AutoVerUpdate", "1"));
        QCOMPARE(TestEnv::readFile(path),
                 QByteArray("; comment\r\n[other]\r\nx=1\r\n[Options]\r\nAutoSaveTime=none\r\n"
                            "update=1\r\nAutoVerUpdate=1\r\n\r\n[tail]\r\ny=2\r\n"));
    }

    // After five writes only setting.ini may remain; QDir::Hidden is included so leftover
    // dot-files would also show up.
    void writeLeavesNoTemporaryFiles()
    {
        TestEnv env(false);
        QDir().mkpath(env.path("d"));
        const QString path = env.path("d/setting.ini");
        for (int i = 0; i < 5; ++i)
            QVERIFY(IniFile::writeString(path, "options", QStringLiteral("k%1").arg(i), QString::number(i)));
        QCOMPARE(QDir(env.path("d")).entryList(QDir::Files | QDir::Hidden), QStringList{"setting.ini"});
    }

    // Three targets that cannot be written: the folder is missing, the path is a folder, or a path
    // component is a regular file.
    void unwritableTargetFails_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << QStringLiteral("missing/setting.ini");
        QTest::newRow("target is a folder") << QStringLiteral("folder");
        QTest::newRow("parent is a file") << QStringLiteral("file/setting.ini");
    }
    void unwritableTargetFails()
    {
        QFETCH(QString, relative);
        TestEnv env(false);
        QDir().mkpath(env.path("folder"));
        QVERIFY(TestEnv::writeFile(env.path("file"), "x"));
        QString error;
        QVERIFY(!IniFile::writeString(env.path(relative), "options", "k", "1", &error));
        // The error text must contain this phrase, so only a fragment of the message is matched.
        QVERIFY(error.contains(QStringLiteral("Не удалось записать")));
    }

    void writableFileInReadOnlyFolderIsRewrittenInPlace()
    {
        // The installed data directory is not writable for users, its shared files are.
        TestEnv env(false);
        QDir().mkpath(env.path("shared"));
        const QString path = env.path("shared/setting.ini");
        QVERIFY(TestEnv::writeFile(path, "[options]\r\nupdate=1\r\n"));
        // With only owner read and execute on the folder, no new file can be created beside the
        // target, so the write succeeds only by rewriting the existing file.
        QFile::setPermissions(env.path("shared"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(IniFile::writeString(path, "options", "update", "0"));
        QCOMPARE(IniFile::readString(path, "options", "update", QString()), QStringLiteral("0"));
    }

    // The first value fits Windows-1251 and must be saved without the UTF-8 mark. The second holds
    // characters outside it and must be saved with the mark. Both are read back through names in a
    // different case.
    void russianValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ansi");
        QTest::newRow("cyrillic") << QStringLiteral("Книжная, «поля» — №1") << true;
        QTest::newRow("outside 1251") << QStringLiteral("α and ☺") << false;
    }
    void russianValuesRoundTrip()
    {
        QFETCH(QString, value);
        QFETCH(bool, ansi);
        TestEnv env(false);
        const QString path = env.path("x.ini");
        QVERIFY(IniFile::writeString(path, QStringLiteral("Раздел"), QStringLiteral("Ключ"), value));
        QCOMPARE(IniFile::readString(path, QStringLiteral("раздел"), QStringLiteral("КЛЮЧ"), QString()),
                 value);
        // ansi is true exactly when the file lacks the UTF-8 mark.
        QCOMPARE(!TestEnv::readFile(path).startsWith("\xEF\xBB\xBF"), ansi);
    }

    // A Windows-1251 file without any mark is decoded in that code page, and Cyrillic names still
    // match in any case.
    void readsWindows1251File()
    {
        TestEnv env(false);
        const QString path = env.path("ansi.ini");
        QVERIFY(
            TestEnv::writeFile(path, TextCodec::toWindows1251(QStringLiteral("[Поля]\r\nЛевое=0,21\r\n"))));
        QCOMPARE(IniFile::readString(path, QStringLiteral("поля"), QStringLiteral("левое"), QString()),
                 QStringLiteral("0,21"));
    }

    // writeSection keeps the order given rather than sorting, so Orientation stays ahead of
    // Format.
    void writeSectionKeepsOrder()
    {
        TestEnv env(false);
        const QString path = env.path("PaperSet.ini");
        QVERIFY(IniFile::writeSection(path, "Paper", {{"Orientation", "Landscape"}, {"Format", "A4"}}));
        QCOMPARE(TestEnv::readFile(path), QByteArray("[Paper]\r\nOrientation=Landscape\r\nFormat=A4\r\n"));
    }

    // The INI fuzzer's seeds and the inputs it once broke. Every file
    // decodes; a valid seed holds at least one of the program's keys, a
    // "broken_*" one none; in every file a value written reads back, leaves
    // the other keys as they were, and the text written to disk reads back
    // the same.
    void fuzzSeedsAndRegressions_data()
    {
        // Supplies the path column read below; a failure here fails the data function.
        QVERIFY(TestEnv::addFuzzInputRows("ini", "tests/platform/regressions/ini"));
    }
    void fuzzSeedsAndRegressions()
    {
        QFETCH(QString, path);
        // The file is decoded the way the program decodes a file read from disk.
        const QString text = TextCodec::decode(TestEnv::readFile(path));
        // Names probed in every input, spelled in mixed case so matching has to ignore case.
        const QList<QPair<QString, QString>> names = {
            {"options", "AutoSaveTime"}, {"options", "AutoVerUpdate"}, {"options", "update"},
            {"paper", "orientation"},    {"paper", "format"},          {"paper", "NoVisibleNumberPage"}};
        QStringList before;
        int found = 0;
        for (const auto& [section, key] : names) {
            bool present = false;
            before.append(IniFile::lookup(text, section, key, &present));
            // The length cap must hold even on fuzzed text.
            QVERIFY(before.last().size() <= IniFile::kMaxValueLength);
            found += present ? 1 : 0;
        }
        // Regression inputs skip the presence check. For the other files, a broken_ seed must hold
        // none of these keys and any other seed at least one.
        if (!TestEnv::isRegression(path))
            QCOMPARE(found > 0, !TestEnv::isBrokenSeed(path));

        // The value mixes the pair Р«, which TextCodec's tests treat specially, with other text so
        // the encoding round trip below is exercised.
        const QString value = QStringLiteral("Р« новое");
        for (qsizetype i = 0; i < names.size(); ++i) {
            // withValue works on text only, and each name is written against the original text,
            // not the previous result.
            const QString written = IniFile::withValue(text, names.at(i).first, names.at(i).second, value);
            // The rewritten text must survive encoding and decoding unchanged, as it would when
            // saved.
            QCOMPARE(TextCodec::decode(TextCodec::encodeAnsiOrUtf8(written)), written);
            bool present = false;
            QCOMPARE(IniFile::lookup(written, names.at(i).first, names.at(i).second, &present), value);
            QVERIFY(present);
            // Each other name must keep the value it had before the write.
            for (qsizetype j = 0; j < names.size(); ++j) {
                if (j != i)
                    QCOMPARE(IniFile::lookup(written, names.at(j).first, names.at(j).second, &present),
                             before.at(j));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
