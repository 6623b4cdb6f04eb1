/*
 * Tests KeyStore, a store of named string values under backslash-separated key paths, opened at a
 * path given to its constructor. The tests cover key creation, case-insensitive lookup, tree
 * deletion, unusual names and values, error reporting and concurrent writers. The same executable
 * doubles as a child writer: main runs childWriter when given --child-writer. The concurrency test
 * starts two such children on one store and then checks that every value both wrote is there.
 */
#include "common/TestEnv.h"

#include "platform/KeyStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Each child writes this many values, and the parent checks that many from each of the two
// children.
constexpr int kChildWrites = 40;

// Child mode: writes kChildWrites values named <tag>-<n> under one key.
int childWriter(const QString& storePath, const QString& tag)
{
    // Both children write under the same key, so their writes contend for one store; the first
    // failed write returns 1, which the parent sees as a nonzero exit code.
    KeyStore store(storePath);
    for (int i = 0; i < kChildWrites; ++i) {
        if (!store.writeString(QStringLiteral("Software\\Shared"),
                               tag + QLatin1Char('-') + QString::number(i), QString::number(i)))
            return 1;
    }
    return 0;
}

} // namespace

class TestKeyStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Key paths match in any case and a leading backslash is ignored; creating a deep key makes
    // its parents exist. An empty value name is a name like any other, and readString returns an
    // empty optional for a missing value or a missing key.
    void createReadWriteDelete()
    {
        TestEnv env(false);
        KeyStore store(env.path("registry"));
        QVERIFY(!store.keyExists("Software\\Classes\\.svk"));
        QVERIFY(store.createKey("SOFTWARE\\Classes\\.svk\\OpenWithProgids"));
        QVERIFY(store.keyExists("\\Software\\Classes\\.svk"));
        QVERIFY(store.keyExists("software\\classes"));

        QVERIFY(store.writeString("SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open", QString(), "Открыть"));
        QVERIFY(store.writeString("SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open\\command", QString(),
                                  "\"a b\" \"%1\""));
        QVERIFY(store.writeString("SOFTWARE\\Classes\\Sovarel.exe", "Name", "v1"));
        QCOMPARE(store.readString("software\\CLASSES\\sovarel.exe\\shell\\open", QString()),
                 QString("Открыть"));
        QCOMPARE(store.readString("SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open\\command", QString()),
                 QString("\"a b\" \"%1\""));
        QCOMPARE(store.readString("SOFTWARE\\Classes\\Sovarel.exe", "NAME"), QString("v1"));
        QVERIFY(!store.readString("SOFTWARE\\Classes\\Sovarel.exe", "Other").has_value());
        QVERIFY(!store.readString("SOFTWARE\\Missing", QString()).has_value());

        // A name differing only in case overwrites the existing value instead of adding a second
        // one.
        QVERIFY(store.writeString("SOFTWARE\\Classes\\Sovarel.exe", "name", "v2"));
        QCOMPARE(store.readString("SOFTWARE\\Classes\\Sovarel.exe", "Name"), QString("v2"));

        // subKeys lists only direct children, with the spelling they were created with.
        QCOMPARE(store.subKeys("Software\\Classes"), (QStringList{".svk", "Sovarel.exe"}));

        // deleteTree takes the path in any case, removes the key with every subkey, leaves sibling
        // keys, and also succeeds for a key that does not exist.
        QVERIFY(store.deleteTree("software\\classes\\SOVAREL.EXE"));
        QVERIFY(!store.keyExists("SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open\\command"));
        QVERIFY(!store.keyExists("SOFTWARE\\Classes\\Sovarel.exe"));
        QVERIFY(store.keyExists("SOFTWARE\\Classes\\.svk\\OpenWithProgids"));
        QVERIFY(store.deleteTree("SOFTWARE\\Classes\\NotThere"));
    }

    // Deleting a key must not also remove a sibling whose name merely begins with the same text.
    void deleteTreeKeepsSiblingsWithCommonPrefix()
    {
        TestEnv env(false);
        KeyStore store(env.path("registry"));
        QVERIFY(store.writeString("A\\Sovarel", "x", "1"));
        QVERIFY(store.writeString("A\\SovarelOther", "x", "2"));
        QVERIFY(store.deleteTree("A\\Sovarel"));
        QCOMPARE(store.readString("A\\SovarelOther", "x"), QString("2"));
    }

    // Names and values holding backslashes, brackets, equals signs, line breaks or nothing at all
    // must round-trip, under a key path that itself holds brackets and an equals sign.
    void valuesWithSpecialCharactersSurvive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("backslashes") << "path"
                                     << "C:\\Users\\Учитель\\";
        QTest::newRow("equals and brackets") << "a=b[c]"
                                             << "[x]=y";
        QTest::newRow("line breaks") << "multi"
                                     << "line1\nline2\r\n";
        QTest::newRow("empty") << ""
                               << "";
    }
    void valuesWithSpecialCharactersSurvive()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        TestEnv env(false);
        KeyStore store(env.path("registry"));
        QVERIFY(store.writeString("K\\[odd]=key", name, value));
        // A neighbouring key is written afterwards to check that the odd entry did not disturb it.
        QVERIFY(store.writeString("K\\Other", "n", "v"));
        QCOMPARE(store.readString("K\\[odd]=key", name), value);
        QCOMPARE(store.readString("K\\Other", "n"), QString("v"));
    }

    // With a regular file where a folder is needed, the write fails, errorString is set, and the
    // failed write leaves no key behind.
    void unwritableStoreReportsError()
    {
        TestEnv env(false);
        QVERIFY(TestEnv::writeFile(env.path("file"), "x")); // a file where a folder is needed
        KeyStore store(env.path("file/registry"));
        QVERIFY(!store.writeString("K", "n", "v"));
        QVERIFY(!store.errorString().isEmpty());
        QVERIFY(!store.keyExists("K"));
    }

    // Both children run at the same time on one store path, and all 80 values, 40 from each, must
    // be present afterwards, so neither process may lose the other's writes.
    void twoProcessesWritingConcurrently()
    {
        TestEnv env(false);
        const QString path = env.path("registry");
        QProcess a, b;
        const QString self = QCoreApplication::applicationFilePath();
        a.start(self, {"--child-writer", path, "a"});
        b.start(self, {"--child-writer", path, "b"});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        KeyStore store(path);
        for (int i = 0; i < kChildWrites; ++i) {
            QCOMPARE(store.readString("Software\\Shared", QStringLiteral("a-%1").arg(i)), QString::number(i));
            QCOMPARE(store.readString("Software\\Shared", QStringLiteral("b-%1").arg(i)), QString::number(i));
        }
    }
};

int main(int argc, char** argv)
{
    // Child mode returns before QCoreApplication and QTest see the arguments, so the extra options
    // never reach the test runner.
    if (argc == 4 && qstrcmp(argv[1], "--child-writer") == 0)
        return childWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestKeyStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keystore.moc"
