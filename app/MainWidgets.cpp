/*
 * Builds folding category panels, a top-aligned column of them, and a status bar whose two panels
 * are painted rather than held in labels. CategoryPanel flips its body's visibility from its
 * header button and reports each change by signal; CategoryPanelGroup inserts every panel ahead of
 * a trailing stretch. MainStatusBar keeps one text per panel, repaints only a changed panel's
 * rectangle, and in paintEvent frames each panel before handing its inner rectangle to the owner's
 * drawing function, if one is set.
 */
#include "app/MainWidgets.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

CategoryPanel::CategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QToolButton(this);
    header_->setText(caption);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::DownArrow);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setAutoRaise(false);
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    layout->addWidget(header_);

    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(body_, 1);

    connect(header_, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed_); });
}

QString CategoryPanel::caption() const
{
    return header_->text();
}

void CategoryPanel::setCollapsed(bool collapsed)
{
    // Returning on no change means repeated calls with the same state emit no signal.
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    body_->setVisible(!collapsed);
    header_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // `this->` below is needed because the bool parameter `collapsed` hides the signal.
    if (collapsed)
        emit this->collapsed();
    else
        emit expanded();
}

CategoryPanelGroup::CategoryPanelGroup(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    // This stretch must remain last; addPanel() inserts before it so the panels stay at the top.
    layout_->addStretch(0);
}

void CategoryPanelGroup::addPanel(CategoryPanel* panel, int stretch)
{
    // Before the closing stretch, so that the panels stay at the top.
    layout_->insertWidget(layout_->count() - 1, panel, stretch);
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void MainStatusBar::setPanelText(int panel, const QString& text)
{
    // Out-of-range panels and unchanged texts are ignored, so no repaint is requested.
    if (panel < 0 || panel >= kPanelCount || texts_[panel] == text)
        return;
    texts_[panel] = text;
    update(panelRect(panel));
}

QString MainStatusBar::panelText(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? texts_[panel] : QString();
}

QRect MainStatusBar::panelRect(int panel) const
{
    // For a 600x24 bar, panel 0 is x=2, y=2, 200x21 and panel 1 is x=204, 394x21; any index other
    // than 0 gets panel 1's rectangle.
    const QRect all = rect().adjusted(2, 2, -2, -1);
    if (panel == 0)
        return QRect(all.left(), all.top(), std::min(kPanel0Width, all.width()), all.height());
    return QRect(all.left() + kPanel0Width + 2, all.top(), std::max(0, all.width() - kPanel0Width - 2), all.height());
}

QSize MainStatusBar::sizeHint() const
{
    return {kPanel0Width * 2, fontMetrics().height() + 6};
}

QSize MainStatusBar::minimumSizeHint() const
{
    return {kPanel0Width, fontMetrics().height() + 6};
}

void MainStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int panel = 0; panel < kPanelCount; ++panel) {
        const QRect r = panelRect(panel);
        painter.save();
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.restore();
        if (draw_) {
            painter.save();
            // Clipped to its frame, the drawing function cannot paint into the other panel.
            painter.setClipRect(r);
            draw_(painter, panel, r.adjusted(2, 1, -2, -1));
            painter.restore();
        }
    }
}
