/*
 * Builds the fixed-size, always-on-top news dialog in code and fills its read-only text box from
 * raw bytes. loadNews first lets RtfReader write the bytes into the document through a cursor, and
 * falls back to decoded plain text when the reader reports failure. The overridden setVisible
 * centres the window only on the change from hidden to shown, so calls that keep it visible leave
 * a moved window where it is.
 */
#include "UpdateInform.h"

#include "ScreenCentre.h"
#include "formats/RtfReader.h"

#include "platform/TextCodec.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TForm11::TForm11(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Выполнено обновление программы Веленор"));

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setPointSize(10);
    RichEdit1->setFont(font);
    // Setting the document's default font as well as the widget's gives text inserted without its
    // own font format the same font as the widget.
    RichEdit1->document()->setDefaultFont(font);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setMinimumWidth(100);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm11::BitBtn1Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RichEdit1);
    layout->addLayout(buttons);
    setFixedSize(560, 400);
}

void TForm11::loadNews(const QByteArray& news)
{
    RichEdit1->clear();
    QTextCursor cursor(RichEdit1->document());
    RtfReader reader;
    // When RtfReader rejects the bytes, setPlainText replaces anything already inserted through
    // the cursor, and only the first RtfReader::kMaxOutput bytes are decoded.
    if (!reader.read(news, cursor))
        RichEdit1->setPlainText(TextCodec::decode(news.left(RtfReader::kMaxOutput)));
    // Puts the caret back at the start so the view opens at the top of the news, not where
    // insertion ended.
    RichEdit1->moveCursor(QTextCursor::Start);
}

void TForm11::BitBtn1Click()
{
    close();
}

void TForm11::setVisible(bool visible)
{
    if (visible && !isVisible())
        centreOnScreen(this);
    QWidget::setVisible(visible);
}
