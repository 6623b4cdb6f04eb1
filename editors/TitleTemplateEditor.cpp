#include "TitleTemplateEditor.h"

#include "EditTitle2.h"
#include "desktop/Dialogs.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/FlowEditorTarget.h"
#include "richtext/widgets/FormatActions.h"
#include "richtext/widgets/FormatToolBar.h"
#include "services/Artwork.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QToolBar>

namespace {

// The explanation panel: the program's background picture stretched over
// it, the logo small at the left, the text beside it.
class BannerPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        Artwork::initResources();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/sovarel/artwork/background.svg")).render(&painter, QRectF(rect()));
        const qreal logoHeight = height() - 12;
        const qreal logoWidth = logoHeight * Artwork::kLogoWidth / Artwork::kLogoHeight;
        QSvgRenderer(QStringLiteral(":/sovarel/artwork/logo.svg"))
            .render(&painter, QRectF(10, 6, logoWidth, logoHeight));
        // The picture carries large lettering of its own: a light band keeps
        // the explanation readable over it.
        const QRectF band(logoWidth + 16, 4, width() - logoWidth - 22, height() - 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 215));
        painter.drawRoundedRect(band, 4, 4);
    }
};

constexpr int kPanelHeight = 72;
constexpr int kLogoSpace = 10 + (kPanelHeight - 12) * Artwork::kLogoWidth / Artwork::kLogoHeight + 12;

} // namespace

TitleTemplateEditor::TitleTemplateEditor(TForm13& form, Dialogs& dialogs, const QString& defaultTemplate,
                                         QObject* parent)
    : QObject(parent), m_form(form), m_dialogs(dialogs), m_defaultTemplate(defaultTemplate)
{
    m_target = new rt::FlowEditorTarget(m_form.RichViewEdit1, this);
    m_edit = new rt::EditActions(*m_target, m_dialogs, this);
    m_format = new rt::FormatActions(*m_target, m_dialogs, this);

    Panel1 = buildPanel();
    ToolBar3 = new QToolBar(&m_form);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setIconSize(QSize(20, 20));
    rt::FormatToolBar::fillTemplateBar(ToolBar3, *m_edit, *m_format);
    QWidget* buttons = buildButtons();

    // The template editor is already in the window; the panel and the bar
    // go above it, the buttons below.
    auto* layout = qobject_cast<QBoxLayout*>(m_form.layout());
    Q_ASSERT(layout);
    layout->insertWidget(0, Panel1);
    layout->insertWidget(1, ToolBar3);
    layout->addWidget(buttons);
    layout->setStretchFactor(m_form.RichViewEdit1, 1);

    // The window edits the open card's template: while it is open nothing
    // else may replace that card (New, Open, recovery) under it.
    m_form.setWindowModality(Qt::ApplicationModal);
    m_form.installEventFilter(this);
}

TitleTemplateEditor::~TitleTemplateEditor()
{
    if (m_form.RichViewEdit1)
        m_form.RichViewEdit1->setLocked(false);
}

QWidget* TitleTemplateEditor::buildPanel()
{
    auto* panel = new BannerPanel(&m_form);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(kPanelHeight);
    auto* text = new QLabel(
        QStringLiteral(
            "В этом мастере вы можете задать настройки шрифта и выравнивания для шаблона титульного "
            "листа технологической карты. Для изменения размера шрифта, цвета и других параметров, "
            "выполните выделение нужного элемента и задайте ему необходимую настройку."),
        panel);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    text->setPalette(palette);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(kLogoSpace, 4, 12, 4);
    layout->addWidget(text, 1);
    return panel;
}

QWidget* TitleTemplateEditor::buildButtons()
{
    auto* panel = new QWidget(&m_form);
    panel->setObjectName(QStringLiteral("Panel2"));
    Button1 = new QPushButton(QStringLiteral("Сбросить настройки шаблона"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    BitBtn2 =
        new QPushButton(m_form.style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), panel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(m_form.style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Отмена"), panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // "Отмена" keeps its right edge 20 pixels from the window's, "OK" stays
    // 10 pixels left of it, the reset button at the left, whatever the size.
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(10, 8, 20, 8);
    layout->setSpacing(10);
    layout->addWidget(Button1);
    layout->addStretch(1);
    layout->addWidget(BitBtn2);
    layout->addWidget(BitBtn1);

    connect(Button1, &QPushButton::clicked, this, &TitleTemplateEditor::Button1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TitleTemplateEditor::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TitleTemplateEditor::BitBtn1Click);
    return panel;
}

void TitleTemplateEditor::open()
{
    if (!m_form.isVisible()) {
        m_snapshot = m_form.templateDocument();
        m_snapshotModified = m_form.RichViewEdit1->document()->isModified();
        m_form.RichViewEdit1->setLocked(true);
        m_form.show();
    }
    m_form.raise();
    m_form.activateWindow();
    m_form.RichViewEdit1->setFocus();
}

void TitleTemplateEditor::BitBtn2Click()
{
    m_form.close();
}

void TitleTemplateEditor::BitBtn1Click()
{
    // Closed meanwhile (another card was loaded): nothing to take back.
    if (!m_form.isVisible())
        return;
    m_form.close();
    m_form.LoadTemplate(m_snapshot);
    // Unsaved as it was: the restyling taken back is no change of the card.
    m_form.RichViewEdit1->document()->setModified(m_snapshotModified);
}

void TitleTemplateEditor::Button1Click()
{
    if (m_dialogs.message(&m_form, Dialogs::Icon::Question, QStringLiteral("Подтверждение сброса шаблона"),
                          QStringLiteral("Вы действительно хотите сбросить настройки шаблона?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Read first: a missing or damaged default must not leave the card
    // without its template.
    QString error;
    rt::Document document;
    QFile file(m_defaultTemplate);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось открыть шаблон титульного листа «%1»: %2")
                    .arg(QFileInfo(m_defaultTemplate).fileName(), file.errorString());
    } else {
        rt::DocumentReader reader;
        if (!reader.read(&file, document))
            error = QStringLiteral("Шаблон титульного листа «%1» повреждён: %2")
                        .arg(QFileInfo(m_defaultTemplate).fileName(), reader.errorString());
    }
    if (!error.isEmpty()) {
        m_dialogs.message(&m_form, Dialogs::Icon::Critical, QStringLiteral("Ошибка сброса шаблона"),
                          error + QStringLiteral("\n\nШаблон оставлен без изменений."), QMessageBox::Ok);
        return;
    }
    m_form.LoadTemplate(document);
    // The card's template is another one now.
    m_form.RichViewEdit1->document()->setModified(true);
    m_form.RichViewEdit1->setLocked(m_form.isVisible());
}

bool TitleTemplateEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_form && event->type() == QEvent::Close)
        FormClose();
    return QObject::eventFilter(watched, event);
}

void TitleTemplateEditor::FormClose()
{
    m_form.RichViewEdit1->setLocked(false);
}
