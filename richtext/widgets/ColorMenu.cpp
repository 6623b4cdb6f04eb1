/*
 * A colour menu with an optional no-colour action, a grid of fixed swatches, and an action that
 * opens a colour dialog. Each route ends in pick or finish. pick emits colorChosen and then
 * finished, and finish emits finished once while m_pending is set. begin sets it on aboutToShow.
 * m_dialogOpen keeps the deferred check after hiding from finishing while chooseOther's dialog is
 * open.
 */
#include "richtext/widgets/ColorMenu.h"

#include "desktop/Dialogs.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace rt {

namespace {

// Swatches per grid row; the 40 palette colours make 5 rows.
constexpr int kColumns = 8;

QIcon swatch(const QColor& color)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(110, 110, 110));
    p.setBrush(color);
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

} // namespace

const QList<QColor>& ColorMenu::paletteColors()
{
    // Built once on first use and shared; index i sits at row i / kColumns, column i % kColumns.
    static const QList<QColor> colors = [] {
        const char* names[] = {"#000000", "#993300", "#333300", "#003300", "#003366", "#000080", "#333399",
                               "#333333", "#800000", "#ff6600", "#808000", "#008000", "#008080", "#0000ff",
                               "#666699", "#808080", "#ff0000", "#ff9900", "#99cc00", "#339966", "#33cccc",
                               "#3366ff", "#800080", "#969696", "#ff00ff", "#ffcc00", "#ffff00", "#00ff00",
                               "#00ffff", "#00ccff", "#993366", "#c0c0c0", "#ff99cc", "#ffcc99", "#ffff99",
                               "#ccffcc", "#ccffff", "#99ccff", "#cc99ff", "#ffffff"};
        QList<QColor> out;
        for (const char* n : names)
            out.append(QColor(QLatin1String(n)));
        return out;
    }();
    return colors;
}

ColorMenu::ColorMenu(Dialogs& dialogs, const QString& noColorText, QWidget* parent)
    : QMenu(parent), m_dialogs(dialogs)
{
    if (!noColorText.isEmpty()) {
        QAction* none = addAction(noColorText);
        none->setObjectName(QStringLiteral("NoColorAction"));
        connect(none, &QAction::triggered, this, [this] { pick(QColor()); });
    }

    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("ColorPalette"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const QList<QColor>& colors = paletteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* button = new QToolButton(grid);
        const QColor color = colors.at(i);
        // The hex name without '#': "#rrggbb" gives "ColorSwatch_rrggbb".
        button->setObjectName(QStringLiteral("ColorSwatch_") + color.name().mid(1));
        button->setIcon(swatch(color));
        button->setAutoRaise(true);
        button->setToolTip(color.name().toUpper());
        button->setFixedSize(20, 20);
        layout->addWidget(button, i / kColumns, i % kColumns);
        connect(button, &QToolButton::clicked, this, [this, color] {
            // A button inside a QWidgetAction does not close the menu by itself, so the menu is
            // hidden first.
            hide();
            pick(color);
        });
    }
    auto* palette = new QWidgetAction(this);
    palette->setDefaultWidget(grid);
    addAction(palette);
    addSeparator();
    QAction* other = addAction(otherColorsText());
    other->setObjectName(QStringLiteral("OtherColorsAction"));
    connect(other, &QAction::triggered, this, &ColorMenu::chooseOther);

    connect(this, &QMenu::aboutToShow, this, &ColorMenu::begin);
    connect(this, &QMenu::aboutToHide, this, [this] {
        // "Другие цвета..." is triggered after the menu hides: look again
        // once that has had its turn.
        QTimer::singleShot(0, this, [this] {
            if (!m_dialogOpen)
                finish();
        });
    });
}

void ColorMenu::setCurrentColor(const QColor& color)
{
    m_current = color;
}

void ColorMenu::begin()
{
    m_pending = true;
}

void ColorMenu::finish()
{
    if (!m_pending)
        return;
    m_pending = false;
    Q_EMIT finished();
}

void ColorMenu::pick(const QColor& color)
{
    // Set again so a pick made after the menu's own finish still emits finished; the deferred
    // check then finds it cleared and emits nothing more.
    m_pending = true;
    m_current = color;
    Q_EMIT colorChosen(color);
    finish();
}

void ColorMenu::chooseOther()
{
    m_pending = true;
    m_dialogOpen = true;
    // The dialog starts at the current colour, or black when there is none.
    QColorDialog dialog(m_current.isValid() ? m_current : QColor(Qt::black), parentWidget());
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setWindowTitle(QStringLiteral("Цвет"));
    const bool accepted = m_dialogs.exec(&dialog) == QDialog::Accepted;
    const QColor color = dialog.currentColor();
    m_dialogOpen = false;
    // On cancel or an invalid colour, colorChosen is not emitted; only finished is.
    if (accepted && color.isValid())
        pick(color);
    else
        finish();
}

} // namespace rt
