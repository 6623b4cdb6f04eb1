#pragma once

#include <QList>
#include <QString>

class QWidget;

// One document format an office converter can write.
struct OfficeFormat
{
    QString filter;    // the save dialog's entry, "Текст OpenDocument (*.odt)"
    QString suffix;    // "odt"
    QString convertTo; // the converter's target name, "odt"
};

// Converts DOCX files into the other word-processing formats of an
// installed LibreOffice (`soffice --headless --convert-to`). The program is
// started with its arguments as a list, never through a shell, with a
// profile of its own so that a LibreOffice the user has open is left alone;
// a progress dialog lets the user cancel, which ends the converter.
class OfficeConverter
{
public:
    enum class Result { Done, Cancelled, Failed };

    // The installed LibreOffice ("soffice", else "libreoffice" on the path),
    // or empty.
    static QString findProgram();

    explicit OfficeConverter(QString program = findProgram());

    bool isAvailable() const { return !m_program.isEmpty(); }
    QString program() const { return m_program; }

    // The formats it writes besides DOCX; none when no converter is installed.
    QList<OfficeFormat> exportFormats() const;

    // Converts `docx` into `target` in `format`. The converter writes into a
    // private temporary folder; the result replaces `target` only when it is
    // complete. While it runs a cancellable progress dialog is shown over
    // `parent`.
    Result convert(const QString& docx, const QString& target, const OfficeFormat& format, QWidget* parent);

    // Why the last conversion failed, in Russian.
    QString errorString() const { return m_error; }

private:
    QString m_program;
    QString m_error;
};
