/*
 * Registers the program's file type and desktop entry for the current user. It generates a
 * shared-mime-info XML declaration and a desktop entry text, and writes each, with an optional
 * type icon, under the XDG data home through QSaveFile. The entry's Exec value is built in two
 * layers: quoteExecArgument and execLine produce the command, and escapeDesktopString then escapes
 * it as a string value. refreshDatabases runs the system's cache tools afterwards. canOpenWebPages
 * separately probes for a web browser through the environment, PATH and xdg-mime.
 */
#include "DesktopIntegration.h"

#include "ProcessRunner.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // Parent folders are created first, so a fresh data home works. QSaveFile writes a temporary
    // file and commit renames it into place, so a failure leaves any old file intact.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        if (file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, file.errorString());
    return false;
}

QString mimeFileStem(const QString& mimeType)
{
    // Icon themes name type icons with the slash replaced by a dash, e.g. "text/plain" becomes
    // "text-plain".
    QString stem = mimeType;
    stem.replace(QLatin1Char('/'), QLatin1Char('-'));
    return stem;
}

} // namespace

QString DesktopIntegration::mimePackagePath(const QString& packageName)
{
    return AppPaths::xdgDataHome() + QStringLiteral("/mime/packages/") + packageName + QStringLiteral(".xml");
}

QString DesktopIntegration::mimeIconPath(const QString& mimeType)
{
    return AppPaths::xdgDataHome() + QStringLiteral("/icons/hicolor/scalable/mimetypes/") +
           mimeFileStem(mimeType) + QStringLiteral(".svg");
}

QString DesktopIntegration::desktopEntryPath(const QString& desktopFileId)
{
    return AppPaths::xdgDataHome() + QStringLiteral("/applications/") + desktopFileId;
}

bool DesktopIntegration::installFileType(const FileType& type, QString* error)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    w.writeStartElement(QStringLiteral("mime-info"));
    w.writeStartElement(QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), type.mimeType);
    w.writeTextElement(QStringLiteral("comment"), type.comment);
    if (!type.subClassOf.isEmpty()) {
        // writeEmptyElement leaves the element open for attributes, so the following
        // writeAttribute lands on sub-class-of; the same holds for glob below.
        w.writeEmptyElement(QStringLiteral("sub-class-of"));
        w.writeAttribute(QStringLiteral("type"), type.subClassOf);
    }
    w.writeEmptyElement(QStringLiteral("glob"));
    w.writeAttribute(QStringLiteral("pattern"), type.glob);
    // Closes mime-type, then mime-info.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    if (!writeFile(mimePackagePath(type.packageName), xml, error))
        return false;

    if (!type.scalableIcon.isEmpty()) {
        QFile icon(type.scalableIcon);
        if (!icon.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                             .arg(type.scalableIcon, icon.errorString());
            return false;
        }
        // The SVG is copied unchanged to the theme path derived from the MIME type.
        if (!writeFile(mimeIconPath(type.mimeType), icon.read(1024 * 1024), error))
            return false;
    }
    return true;
}

QString DesktopIntegration::quoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    // A literal percent is doubled first, so it cannot be taken for a field code such as %f.
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Quotes are needed for an empty argument, so that it stays one argument, or for any reserved
    // character. Otherwise the argument goes out bare, e.g. /usr/bin/app.
    bool needsQuotes = arg.isEmpty();
    for (QChar c : arg) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return arg;
    QString quoted = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString DesktopIntegration::escapeDesktopString(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    // Only a leading space needs \s; spaces elsewhere are kept, e.g. " x y" becomes "\sx y".
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString DesktopIntegration::execLine(const QString& program, const QStringList& environment)
{
    QStringList parts;
    if (!environment.isEmpty()) {
        parts << QStringLiteral("env");
        for (const QString& assignment : environment)
            parts << quoteExecArgument(assignment);
    }
    // %f makes the desktop pass a single file path; with environment ["A=1"], the line is env A=1
    // /path/prog %f.
    parts << quoteExecArgument(program) << QStringLiteral("%f");
    return parts.join(QLatin1Char(' '));
}

bool DesktopIntegration::installApplication(const Application& app, QString* error)
{
    auto line = [](const char* key, const QString& value) -> QString {
        return QString::fromLatin1(key) + QLatin1Char('=') + escapeDesktopString(value) + QLatin1Char('\n');
    };
    // Every value goes through escapeDesktopString, so the Exec value gets its second escaping
    // layer here: a \$ from quoting becomes \\$ in the file.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.5\n");
    text += line("Name", app.name);
    if (!app.genericName.isEmpty())
        text += line("GenericName", app.genericName);
    if (!app.comment.isEmpty())
        text += line("Comment", app.comment);
    if (!app.icon.isEmpty())
        text += line("Icon", app.icon);
    text += line("Exec", execLine(app.program, app.environment));
    text += QStringLiteral("Terminal=false\nCategories=Office;Education;\n");
    // The MimeType list ends with a semicolon, e.g. "a/b;c/d;".
    if (!app.mimeTypes.isEmpty())
        text += line("MimeType", app.mimeTypes.join(QLatin1Char(';')) + QLatin1Char(';'));
    return writeFile(desktopEntryPath(app.desktopFileId), text.toUtf8(), error);
}

void DesktopIntegration::refreshDatabases(Dialogs& dialogs, QWidget* parent)
{
    const QString dataHome = AppPaths::xdgDataHome();
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // Each tool runs only if it is found on PATH, and it runs on the user's own mime and
    // applications folders.
    if (!mimeTool.isEmpty())
        ProcessRunner::startAndWait(mimeTool, {dataHome + QStringLiteral("/mime")}, dialogs, parent);
    const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktopTool.isEmpty())
        ProcessRunner::startAndWait(desktopTool, {dataHome + QStringLiteral("/applications")}, dialogs,
                                    parent);
}

bool DesktopIntegration::canOpenWebPages()
{
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    // The cheapest checks come first: $BROWSER, then either browser on PATH, and only then the
    // xdg-mime query.
    for (const char* browser : {"x-www-browser", "www-browser"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    }
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return false;
    QProcess process;
    process.setProgram(query);
    process.setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // Standard input comes from the null device, so the query cannot wait for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // The query gets at most 10 seconds; a hung query is killed and reaped, and counts as no
    // browser.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QString desktopId = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitCode() != 0 || desktopId.isEmpty())
        return false;
    // The named entry must exist somewhere on the data paths.
    return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId).isEmpty();
}
