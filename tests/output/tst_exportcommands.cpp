// The export commands: composition first, the save dialogs, naming, the
// remembered choices, the overwrite question, failures, the office
// converter (a real LibreOffice when installed, stand-in programs for
// failure and cancellation), the written file opened.

#include "OutputFixtures.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"
#include "output/ExportCommands.h"
#include "output/OfficeConverter.h"
#include "richtext/layout/PagedDocument.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A command set on a three-page document whose composition is counted.
struct Harness
{
    // Declared before commands because members are built in declaration order, and commands is
    // handed a reference to dialogs in its initializer.
    FakeDialogs dialogs;
    QWidget window;
    rt::PagedDocument pages;
    // Counts calls of the compose callback. The tests use it to show that each export composes
    // exactly once, even when its save dialog is then cancelled.
    int compositions = 0;
    // The first callback composes by counting the call and loading a three-page document into
    // pages. The second hands out pages by const reference. The window pointer lets
    // converterCancelled find the progress dialog among the window's children.
    ExportCommands commands{dialogs,
                            [this] {
                                ++compositions;
                                pages.setDocument(outfix::numberedPages(3));
                            },
                            [this]() -> const rt::PagedDocument& { return pages; }, &window};

    // An empty converter path is the default. wordTypes shows that with it only the .docx type is
    // offered, so most tests here run without an office converter.
    explicit Harness(const QString& converter = QString())
    {
        // Replaces the converter after commands is built, because the member initializer above
        // cannot see the constructor argument.
        commands.setOfficeConverter(OfficeConverter(converter));
    }

    // Queues one answer for the next save dialog, in the order the exports are called. An empty
    // filter leaves the type unset in the answer.
    void answer(const QString& path, const QString& filter = QString())
    {
        dialogs.fileAnswers.push_back(Dialogs::FileAnswer{path, filter});
    }
};

// Writes an executable shell script used as the office converter. If the file cannot be opened it
// returns an empty path, and the Harness then runs without a converter.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    // Owner read, write and execute only. Without the execute bit the script could not be started
    // as a program. The close comes first so the body is on disk before it runs.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Lists plain files, hidden ones included, sorted by name. A leftover dot-file or temporary file
// would therefore show up and break the single-name comparisons, while folders are left out.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pdfNames_data();
    void pdfNames();
    void pdfKeepsLastName();
    void cancelWritesNothing();
    void pdfFailure();
    void wordTypes();
    void wordDocx();
    void wordReplaceQuestion_data();
    void wordReplaceQuestion();
    void wordFailure();
    void converterFailure();
    void converterCancelled();
    void libreOfficeOdt();

private:
    // Its tmpDir() is where converterFailure looks for leftover "export-" work folders.
    TestEnv m_env;
};

// The ".pdf" rule as the command applies it. "карта.PDF" becomes "карта.PDF.pdf" because only a
// lowercase ".pdf" ending counts, and ".doc" is kept with ".pdf" added after it.
void TestExportCommands::pdfNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "карта"
                                  << "карта.pdf";
    QTest::newRow("pdf") << "карта.pdf"
                         << "карта.pdf";
    QTest::newRow("capitals") << "карта.PDF"
                              << "карта.PDF.pdf";
    QTest::newRow("other extension") << "карта.doc"
                                     << "карта.doc.pdf";
}

void TestExportCommands::pdfNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // pdfinfo is needed to count the pages of the written file.
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");
    QTemporaryDir dir;
    Harness h;
    h.answer(dir.filePath(typed), ExportCommands::kPdfFilter);
    h.commands.exportPdf();

    QCOMPARE(h.compositions, 1);
    QCOMPARE(h.dialogs.files.size(), 1);
    const Dialogs::FileRequest& request = h.dialogs.files.constFirst().request;
    QVERIFY(h.dialogs.files.constFirst().save);
    QCOMPARE(request.caption, QStringLiteral("Экспорт в PDF"));
    QCOMPARE(request.filters, QStringList{QStringLiteral("Файл PDF (*.pdf)")});
    QCOMPARE(request.defaultSuffix, QStringLiteral("pdf"));
    // An empty directory means the first save dialog is not steered to any folder.
    QVERIFY(request.directory.isEmpty());
    // Exactly one file, with the expected name, shows that no temporary or differently named copy
    // is left beside it.
    QCOMPARE(filesIn(dir.path()), QStringList{written});
    QCOMPARE(outfix::pdfInfo(dir.filePath(written)).pages, 3);
    QCOMPARE(h.dialogs.openedUrls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(written))});
    QVERIFY(h.dialogs.messages.isEmpty());
}

// The second dialog proposes the path typed the first time, as typed. The first answer is "первая"
// with no filter, so the proposal is ".../первая" and not the written ".../первая.pdf".
void TestExportCommands::pdfKeepsLastName()
{
    QTemporaryDir dir;
    Harness h;
    h.answer(dir.filePath(QStringLiteral("первая")));
    h.commands.exportPdf();
    QVERIFY(h.dialogs.files.constFirst().request.fileName.isEmpty());
    // Cancels the second dialog, so only its request is checked.
    h.dialogs.fileAnswers.push_back(std::nullopt);
    h.commands.exportPdf();
    QCOMPARE(h.dialogs.files.at(1).request.fileName, dir.filePath(QStringLiteral("первая")));
}

// /usr/bin/true only makes the converter count as present, so the Word dialog also offers the
// converted types. Both dialogs are cancelled, so nothing is run or written.
void TestExportCommands::cancelWritesNothing()
{
    QTemporaryDir dir;
    Harness h(QStringLiteral("/usr/bin/true"));
    h.dialogs.fileAnswers.push_back(std::nullopt);
    h.commands.exportPdf();
    h.dialogs.fileAnswers.push_back(std::nullopt);
    h.commands.exportWord();
    QCOMPARE(h.compositions, 2); // composed even so
    QCOMPARE(h.dialogs.files.size(), 2);
    QVERIFY(h.dialogs.openedUrls.isEmpty());
    QVERIFY(h.dialogs.messages.isEmpty());
    // After a cancelled Word export the remembered type is still the .docx one.
    QCOMPARE(h.commands.lastExportFilter(), ExportCommands::kDocxFilter);
}

void TestExportCommands::pdfFailure()
{
    QTemporaryDir dir;
    Harness h;
    // The subfolder does not exist and is not created, so writing fails. That makes the error
    // message appear and leaves the temporary folder empty.
    h.answer(dir.filePath(QStringLiteral("нет папки/карта.pdf")));
    h.commands.exportPdf();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages.constFirst().icon, Dialogs::Icon::Critical);
    QCOMPARE(h.dialogs.messages.constFirst().caption, QStringLiteral("Ошибка"));
    QVERIFY(h.dialogs.lastMessageText().startsWith(QStringLiteral("Не удалось создать файл PDF.")));
    QVERIFY(h.dialogs.openedUrls.isEmpty());
    QVERIFY(filesIn(dir.path()).isEmpty());
}

// Without a converter only .docx is offered. With one, .docx comes first and odt, doc and rtf each
// appear in exactly one filter. "(*.doc)" does not match the "(*.docx)" pattern because of the
// closing bracket, so each count is exact.
void TestExportCommands::wordTypes()
{
    Harness without;
    QCOMPARE(without.commands.exportFilters(), QStringList{ExportCommands::kDocxFilter});

    Harness with(QStringLiteral("/usr/bin/true"));
    const QStringList filters = with.commands.exportFilters();
    QCOMPARE(filters.constFirst(), ExportCommands::kDocxFilter);
    for (const QString& suffix : {QStringLiteral("odt"), QStringLiteral("doc"), QStringLiteral("rtf")}) {
        QVERIFY2(filters.filter(QStringLiteral("(*.%1)").arg(suffix)).size() == 1, qPrintable(suffix));
    }
    QCOMPARE(filters.filter(QStringLiteral("docx")).size(), 1);

    // The dialog opens with the type chosen last time.
    QTemporaryDir dir;
    with.dialogs.fileAnswers.push_back(std::nullopt);
    with.commands.exportWord();
    QCOMPARE(with.dialogs.files.at(0).request.caption, QStringLiteral("Экспорт"));
    QCOMPARE(with.dialogs.files.at(0).request.filters, filters);
    QCOMPARE(with.dialogs.files.at(0).request.selectedFilter, ExportCommands::kDocxFilter);
    QVERIFY(with.dialogs.files.at(0).request.confirmOverwrite);
    // Answers any message box raised while the second export runs. /usr/bin/true converts nothing,
    // so that export may end in a message.
    with.dialogs.defaultMessageAnswer = QMessageBox::Ok;
    // The second export picks the third type. The third dialog, at index 2 of the recorded
    // requests, must then open with that same type preselected.
    with.answer(dir.filePath(QStringLiteral("карта")), filters.at(2));
    with.commands.exportWord();
    with.dialogs.fileAnswers.push_back(std::nullopt);
    with.commands.exportWord();
    QCOMPARE(with.dialogs.files.at(2).request.selectedFilter, filters.at(2));
}

// .docx needs no converter. "план урока" gets ".docx" appended, and the file starts with the ZIP
// local-file signature that every .docx has.
void TestExportCommands::wordDocx()
{
    QTemporaryDir dir;
    Harness h;
    h.answer(dir.filePath(QStringLiteral("план урока")), ExportCommands::kDocxFilter);
    h.commands.exportWord();
    QCOMPARE(h.compositions, 1);
    const QString written = dir.filePath(QStringLiteral("план урока.docx"));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("план урока.docx")});
    QVERIFY(TestEnv::readFile(written).startsWith("PK\x03\x04"));
    QCOMPARE(h.dialogs.openedUrls, QList<QUrl>{QUrl::fromLocalFile(written)});
    QVERIFY(h.dialogs.messages.isEmpty());

    // A typed extension stays as it is.
    h.answer(dir.filePath(QStringLiteral("копия.DOCX")), ExportCommands::kDocxFilter);
    h.commands.exportWord();
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("копия.DOCX"))));
}

void TestExportCommands::wordReplaceQuestion_data()
{
    // The button is stored as int, and wordReplaceQuestion casts it back to
    // QMessageBox::StandardButton.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TestExportCommands::wordReplaceQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    // The dialog confirmed "карта"; "карта.docx" is another file and is asked about.
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("карта.docx"));
    QVERIFY(TestEnv::writeFile(existing, "old"));
    Harness h;
    h.answer(dir.filePath(QStringLiteral("карта")), ExportCommands::kDocxFilter);
    // The queued button answers the replace question. Yes must overwrite "old" and open the file,
    // and No must keep the old bytes and open nothing.
    h.dialogs.messageAnswers.push_back(QMessageBox::StandardButton(answer));
    h.commands.exportWord();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages.constFirst().icon, Dialogs::Icon::Question);
    QVERIFY(h.dialogs.lastMessageText().contains(QStringLiteral("карта.docx")));
    QCOMPARE(TestEnv::readFile(existing) != "old", replaced);
    QCOMPARE(h.dialogs.openedUrls.size(), replaced ? 1 : 0);
}

void TestExportCommands::wordFailure()
{
    QTemporaryDir dir;
    Harness h;
    // The parent folder is missing, so saving fails with the Word error text rather than the PDF
    // one.
    h.answer(dir.filePath(QStringLiteral("нет папки/карта.docx")), ExportCommands::kDocxFilter);
    h.commands.exportWord();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages.constFirst().caption, QStringLiteral("Ошибка"));
    QVERIFY(h.dialogs.lastMessageText().startsWith(QStringLiteral("Ошибка сохранения файла.")));
    QVERIFY(h.dialogs.openedUrls.isEmpty());
}

void TestExportCommands::converterFailure()
{
    QTemporaryDir dir;
    // The script prints to stderr and exits with code 3. The error message must carry that stderr
    // text.
    Harness h(script(dir, QStringLiteral("office"), "echo 'не вышло' >&2\nexit 3"));
    // Index 1 is taken as the odt filter, since wordTypes checked that .docx comes first.
    const QString odt = h.commands.exportFilters().at(1);
    h.answer(dir.filePath(QStringLiteral("карта.odt")), odt);
    h.commands.exportWord();
    QCOMPARE(h.dialogs.messages.size(), 1);
    QVERIFY(h.dialogs.lastMessageText().startsWith(QStringLiteral("Ошибка сохранения файла.")));
    QVERIFY(h.dialogs.lastMessageText().contains(QStringLiteral("не вышло")));
    // No partial target is left behind after a failed conversion.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("карта.odt"))));
    QVERIFY(h.dialogs.openedUrls.isEmpty());
    // The private work folder is gone.
    QCOMPARE(
        QDir(m_env.tmpDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("export-")),
        QStringList());
}

void TestExportCommands::converterCancelled()
{
    // A converter that never ends: only Cancel in the progress dialog stops it.
    QTemporaryDir dir;
    // exec makes tail itself the converter process, so stopping that process leaves no child
    // running. tail -f on /dev/null never ends by itself.
    Harness h(script(dir, QStringLiteral("office"), "exec tail -f /dev/null"));
    const QString odt = h.commands.exportFilters().at(1);
    h.answer(dir.filePath(QStringLiteral("карта.odt")), odt);
    bool cancelled = false;
    QTimer cancel;
    // exportWord blocks until the converter ends, yet this timer still fires. Waiting therefore
    // runs the event loop, which is what lets the button be clicked.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // The progress dialog is found only if it is a child of window and named
        // "ConvertProgress". A hidden or not yet shown dialog is skipped until a later tick.
        const auto dialogs = h.window.findChildren<QProgressDialog*>(QStringLiteral("ConvertProgress"));
        if (dialogs.isEmpty() || !dialogs.constFirst()->isVisible())
            return;
        // The first QPushButton in the progress dialog is taken as its Cancel button.
        if (auto* button = dialogs.constFirst()->findChild<QPushButton*>()) {
            cancelled = true;
            button->click();
        }
    });
    cancel.start(20);
    h.commands.exportWord();
    cancel.stop();
    QVERIFY(cancelled);
    // Cancelling is not reported as an error, and the target is neither opened nor created.
    QVERIFY(h.dialogs.messages.isEmpty());
    QVERIFY(h.dialogs.openedUrls.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("карта.odt"))));
}

void TestExportCommands::libreOfficeOdt()
{
    OUTFIX_REQUIRE("soffice", "libreoffice-writer-nogui");
    QTemporaryDir dir;
    // Uses the converter program found on this machine rather than a script.
    Harness h(OfficeConverter::findProgram());
    // The odt filter is found by its pattern here, not by position. value(0) gives an empty string
    // when none matches, which the check below turns into a failure.
    const QString odt = h.commands.exportFilters().filter(QStringLiteral("*.odt")).value(0);
    QVERIFY(!odt.isEmpty());
    h.answer(dir.filePath(QStringLiteral("карта")), odt);
    h.commands.exportWord();
    QVERIFY2(h.dialogs.messages.isEmpty(), qPrintable(h.dialogs.lastMessageText()));
    const QString written = dir.filePath(QStringLiteral("карта.odt"));
    const QByteArray bytes = TestEnv::readFile(written);
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    // The ODF mimetype string sits near the start of the archive, so finding it in the first 100
    // bytes shows the file is a text document and not some other ZIP.
    QVERIFY(bytes.left(100).contains("application/vnd.oasis.opendocument.text"));
    QCOMPARE(h.dialogs.openedUrls, QList<QUrl>{QUrl::fromLocalFile(written)});
    // Only the .odt is left in the folder, with no intermediate .docx beside it.
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("карта.odt")});
}

QTEST_MAIN(TestExportCommands)
#include "tst_exportcommands.moc"
