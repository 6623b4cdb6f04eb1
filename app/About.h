#pragma once

#include <QDialog>

class QPushButton;

// TForm7 (a legacy name, docs/NAMES.md): the About box.
// The About box: the program's picture and two buttons. It is created once,
// shown without blocking the main window, and only hidden afterwards. It is
// a window of its own rather than a child of the main window, so that it
// stays usable while another window has disabled the main window. It also
// holds the flag that makes the update check at start-up silent; the update
// check itself connects to `checkUpdatesRequested` and enables `BitBtn3`.
class TForm7 : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 714;
    static constexpr int kClientHeight = 370;

    explicit TForm7(QWidget* mainWindow);

    QWidget* mainWindow() const { return m_main; }

    QPushButton* BitBtn3 = nullptr; // "Проверить обновления"
    QPushButton* BitBtn2 = nullptr; // "Закрыть"

    // Set by start-up from the settings: the check at start-up is silent.
    bool AutoVerUpdate = false;

    // Shows the box centred on the main window, without waiting for it.
    void showAbout();

Q_SIGNALS:
    void checkUpdatesRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* m_main;

    void BitBtn2Click();
    void FormClose();
};
