#pragma once

#include <QDialog>

class Dialogs;
class QLineEdit;

namespace rt {

// The hyperlink dialog: the text shown and the address it leads to. OK is
// taken only with an address the program may open (web, FTP or e-mail);
// a bare "www.example.ru" or "name@example.ru" is completed.
class HyperlinkDialog : public QDialog
{
    Q_OBJECT

public:
    static QString caption() { return QStringLiteral("Гиперссылка"); }
    static QString badAddressText()
    {
        return QStringLiteral("Введите адрес веб-страницы или электронной почты, например "
                              "https://www.example.ru или name@example.ru.");
    }

    HyperlinkDialog(Dialogs& dialogs, QWidget* parent = nullptr);

    void setLinkText(const QString& text);
    void setAddress(const QString& address);
    QString linkText() const;
    // The completed address (valid after the dialog was accepted).
    QString address() const;

    // `input` as an address the program opens ("www.x.ru" gets "http://",
    // "a@b.ru" gets "mailto:"); empty when it is not one.
    static QString normalizedAddress(const QString& input);
    // Whether a hyperlink target may be handed to the desktop.
    static bool isOpenable(const QUrl& url);

    void accept() override;

private:
    Dialogs& m_dialogs;
    QLineEdit* m_text;
    QLineEdit* m_address;
};

} // namespace rt
