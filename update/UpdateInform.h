#pragma once

#include <QWidget>

class QPushButton;
class QTextEdit;

// TForm11 (a legacy name, docs/NAMES.md): the news window shown after an update.
// The news window shown once after an update was installed: what the new
// build brings, as rich text written by the update program.
class TForm11 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm11(QWidget* parent = nullptr);

    // Shows `news` in the text box: RTF when it is RTF, otherwise plain text
    // in Windows-1251 or UTF-8.
    void loadNews(const QByteArray& news);

    // Centred on the screen whenever it appears.
    void setVisible(bool visible) override;

    QTextEdit* RichEdit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public Q_SLOTS:
    void BitBtn1Click();
};
