/*
 * Checks the help pages staged in the data directory: each HTML page has the expected doctype,
 * language, charset, stylesheet, title and h1; every relative href or src target exists, and every
 * fragment names an id in the target page; index.html links to every other page. Rows come from
 * the directory listing, so each new page is checked without changes here, and no GUI is started.
 */
#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

QString helpDir()
{
    // The result ends in "/", so page names are appended directly.
    return TestEnv::stagedDataDir() + QStringLiteral("help/");
}

QString readText(const QString& path)
{
    return QString::fromUtf8(TestEnv::readFile(path));
}

} // namespace

// The help that the installation puts into the data directory.
class TestHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pages_data()
    {
        QTest::addColumn<QString>("page");
        // Sorted by name so the row order is stable; index.html must be present because
        // contentsReachesEveryPage reads it as the contents page.
        const QStringList pages = QDir(helpDir()).entryList({"*.html"}, QDir::Files, QDir::Name);
        QVERIFY(pages.contains("index.html"));
        for (const QString& p : pages)
            QTest::newRow(qPrintable(p)) << p;
    }
    void pages()
    {
        QFETCH(QString, page);
        const QString text = readText(helpDir() + page);
        QVERIFY(text.startsWith("<!DOCTYPE html>"));
        QVERIFY(text.contains("<html lang=\"ru\">"));
        QVERIFY(text.contains("<meta charset=\"utf-8\">"));
        QVERIFY(text.contains("href=\"style.css\""));
        QVERIFY(QRegularExpression("<title>[^<]+</title>").match(text).hasMatch());
        QVERIFY(QRegularExpression("<h1>[^<]+</h1>").match(text).hasMatch());

        // Every local link and picture points at a file that is there, and
        // an anchor at an element that has it.
        static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]+)\""));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            const QUrl url(target);
            // A target with any scheme, such as http or mailto, is skipped; only relative targets
            // are checked.
            if (!url.scheme().isEmpty())
                continue;
            // A target with only an anchor has an empty path and refers to the page itself: "#top"
            // in a.html checks a.html for id="top".
            const QString file = url.path().isEmpty() ? page : url.path();
            QVERIFY2(QFile::exists(helpDir() + file), qPrintable(page + " -> " + target));
            // The id check is a plain substring search, so the id may sit on any element.
            if (url.hasFragment())
                QVERIFY2(readText(helpDir() + file).contains("id=\"" + url.fragment() + "\""),
                         qPrintable(page + " -> " + target));
        }
    }

    void contentsReachesEveryPage()
    {
        const QString index = readText(helpDir() + "index.html");
        for (const QString& p : QDir(helpDir()).entryList({"*.html"}, QDir::Files)) {
            if (p != "index.html")
                QVERIFY2(index.contains("href=\"" + p + "\""), qPrintable(p));
        }
    }
};

QTEST_GUILESS_MAIN(TestHelp)
#include "tst_help.moc"
