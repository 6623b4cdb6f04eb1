/*
 * A dialog with a line edit for the shown text and one for the address. address() does not return
 * the typed text but normalizedAddress of it, and accept() relies on that: while the result is
 * empty it warns through Dialogs, puts focus back on the address field and keeps the dialog open.
 * normalizedAddress trims the input, rejects any whitespace, adds a scheme when needed, parses the
 * result with QUrl::fromUserInput and keeps it only when isOpenable allows it. LinkOpener uses
 * isOpenable as well.
 */
#include "richtext/widgets/HyperlinkDialog.h"

#include "desktop/Dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace rt {

HyperlinkDialog::HyperlinkDialog(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("HyperlinkDialog"));
    setWindowTitle(caption());
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("LinkTextEdit"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("LinkAddressEdit"));
    m_address->setPlaceholderText(QStringLiteral("https://"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Текст:"), m_text);
    form->addRow(QStringLiteral("&Адрес:"), m_address);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

void HyperlinkDialog::setLinkText(const QString& text)
{
    m_text->setText(text);
}

void HyperlinkDialog::setAddress(const QString& address)
{
    m_address->setText(address);
}

QString HyperlinkDialog::linkText() const
{
    const QString text = m_text->text().trimmed();
    return text.isEmpty() ? address() : m_text->text();
}

QString HyperlinkDialog::address() const
{
    return normalizedAddress(m_address->text());
}

bool HyperlinkDialog::isOpenable(const QUrl& url)
{
    // Only two shapes pass: mailto with a non-empty path, or http, https or ftp with a host. The
    // scheme is lowercased first, so "HTTP" passes, while "mailto:" alone or "file:" fails.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("ftp")) &&
           !url.host().isEmpty();
}

QString HyperlinkDialog::normalizedAddress(const QString& input)
{
    QString text = input.trimmed();
    // A single space anywhere rejects the input. For example, "a b.ru" gives an empty string.
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("\\s"))))
        return QString();
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    static const QRegularExpression mail(QStringLiteral("^[^@/:]+@[^@/:]+\\.[^@/:]+$"));
    if (!scheme.match(text).hasMatch() || text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        if (mail.match(text).hasMatch())
            text = QStringLiteral("mailto:") + text;
        else
            text = QStringLiteral("http://") + text;
    }
    const QUrl url = QUrl::fromUserInput(text);
    if (!isOpenable(url))
        return QString();
    // The readable form: host names and paths in Cyrillic stay as typed.
    return url.toString();
}

void HyperlinkDialog::accept()
{
    if (address().isEmpty()) {
        m_dialogs.message(this, Dialogs::Icon::Warning, caption(), badAddressText());
        m_address->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace rt
