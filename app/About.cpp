/*
 * Builds the About box as a parentless fixed-size dialog with two buttons, the update one disabled
 * until the update check enables it. showAbout centres it on the main window and ties it to that
 * window as a transient. Each close path, the Close button, the close box, Escape or a close
 * event, reaches FormClose, which re-enables the main window.
 */
#include "About.h"

#include "services/Artwork.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

TForm7::TForm7(QWidget* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_main(mainWindow)
{
    // This window is left out of the windows whose closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(false);
    setFixedSize(kClientWidth, kClientHeight);

    constexpr int buttonWidth = 161;
    constexpr int buttonHeight = 25;
    // The buttons sit 4 pixels above the bottom: 370 - 25 - 4 = 341.
    const int top = kClientHeight - buttonHeight - 4;

    BitBtn3 = new QPushButton(QStringLiteral("Проверить обновления"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // 714 - 322 - 16 = 376, ending at 537, which leaves 8 pixels before Close at 714 - 161 - 8 =
    // 545.
    BitBtn3->setGeometry(kClientWidth - 2 * buttonWidth - 16, top, buttonWidth, buttonHeight);
    BitBtn3->setAutoDefault(false);
    BitBtn3->setEnabled(false); // the update check enables it
    connect(BitBtn3, &QPushButton::clicked, this, &TForm7::checkUpdatesRequested);

    BitBtn2 = new QPushButton(QStringLiteral("Закрыть"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(kClientWidth - buttonWidth - 8, top, buttonWidth, buttonHeight);
    BitBtn2->setDefault(true);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm7::BitBtn2Click);
}

void TForm7::showAbout()
{
    if (m_main) {
        QRect frame(QPoint(), size());
        frame.moveCenter(m_main->frameGeometry().center());
        move(frame.topLeft());
    }
    // Kept above the main window by the window manager.
    winId();
    if (m_main && m_main->windowHandle())
        windowHandle()->setTransientParent(m_main->windowHandle());
    show();
    raise();
    activateWindow();
}

void TForm7::BitBtn2Click()
{
    close();
    if (m_main) {
        m_main->activateWindow();
        m_main->setFocus();
    }
}

void TForm7::FormClose()
{
    // Whoever disabled the main window meanwhile, it must not stay disabled.
    if (m_main)
        m_main->setEnabled(true);
}

void TForm7::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TForm7::reject()
{
    // Escape and the window's close box end up here.
    FormClose();
    QDialog::reject();
}

void TForm7::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The window colour goes down first so the artwork is painted over a filled background.
    painter.fillRect(rect(), palette().window());
    Artwork::paintBackground(painter);
}
