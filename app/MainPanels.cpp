/*
 * Builds folding category panels, a top-aligned column of them, and the main window's two-panel
 * status bar, and makes the bar's painted panels visible to assistive tools. CategoryPanel flips
 * its body from its header button and signals each real change; CategoryPanelGroup keeps every
 * panel above a trailing stretch. MainStatusBar stores one text per panel, repaints only a changed
 * panel's rectangle and lets the owner's drawing function paint inside each frame. An
 * accessibility factory, installed once per process by the first bar built, gives each bar an
 * interface whose first children are per-panel interfaces, registered on first request by
 * panelInterface() and released in the bar's destructor.
 */
#include "app/MainPanels.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

CategoryPanel::CategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent)
{
    // Zero margins and spacing keep the header flush against the body.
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
    // Returning on no change keeps the signals to real transitions: calling setCollapsed(true)
    // twice emits collapsed() once.
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    body_->setVisible(!collapsed);
    header_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // `this->` is needed below because the bool parameter named `collapsed` hides the signal of
    // the same name.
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
    // This stretch stays the layout's last item; addPanel() inserts in front of it.
    layout_->addStretch(0);
}

void CategoryPanelGroup::addPanel(CategoryPanel* panel, int stretch)
{
    // Before the closing stretch, so that the panels stay at the top.
    layout_->insertWidget(layout_->count() - 1, panel, stretch);
}

namespace
{

// One painted panel of the status bar as assistive tools see it: a read-only static text.
class StatusPanelAccessible : public QAccessibleInterface
{
  public:
    // bar_ is a QPointer, so after the bar is destroyed it reads null and isValid(), window(),
    // parent(), text(), rect() and state() fall back to empty or invisible answers.
    StatusPanelAccessible(const MainStatusBar* bar, int panel) : bar_(bar), panel_(panel) {}

    bool isValid() const override { return !bar_.isNull(); }
    // A panel is painted, not a QObject, so there is no object to report.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        // The parent is the bar's own interface; the const_cast is there because
        // queryAccessibleInterface() takes a non-const QObject.
        return bar_ ? QAccessible::queryAccessibleInterface(const_cast<MainStatusBar*>(bar_.data())) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Only the Name carries the panel's text; every other text kind is empty.
        return t == QAccessible::Name && bar_ ? bar_->panelText(panel_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!bar_)
            return {};
        const QRect r = bar_->panelRect(panel_);
        // panelRect() is in bar coordinates, while assistive tools expect screen coordinates, so
        // the top-left corner is mapped to global.
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !bar_ || !bar_->isVisible();
        return s;
    }

  private:
    QPointer<const MainStatusBar> bar_;
    int panel_;
};

// Declared here because the factory constructs MainStatusBarAccessible, which is defined only
// below.
QAccessibleInterface* statusBarFactory(const QString& className, QObject* object);

} // namespace

// The bar with its painted panels as its first children, before any child widget it holds.
class MainStatusBarAccessible : public QAccessibleWidget
{
  public:
    explicit MainStatusBarAccessible(MainStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

    // Indexes 0 to kPanelCount-1 are the panels; the widget's own children follow, shifted by
    // kPanelCount.
    int childCount() const override { return MainStatusBar::kPanelCount + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index >= 0 && index < MainStatusBar::kPanelCount)
            return bar()->panelInterface(index);
        // With two panels, index 3 becomes the widget's child 1.
        return QAccessibleWidget::child(index - MainStatusBar::kPanelCount);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only panels whose interface was already registered can match; a panel never asked for
        // has no id and is skipped.
        for (int panel = 0; panel < MainStatusBar::kPanelCount; ++panel)
            if (bar()->panelIds_[panel] && QAccessible::accessibleInterface(bar()->panelIds_[panel]) == child)
                return panel;
        const int index = QAccessibleWidget::indexOfChild(child);
        // A widget child's index is shifted past the panels; -1 stays -1.
        return index < 0 ? -1 : index + MainStatusBar::kPanelCount;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // childAt() receives screen coordinates, so they are mapped into the bar before being
        // compared with panelRect().
        const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
        for (int panel = 0; panel < MainStatusBar::kPanelCount; ++panel)
            if (bar()->panelRect(panel).contains(local))
                return bar()->panelInterface(panel);
        return QAccessibleWidget::childAt(x, y);
    }

  private:
    // The static_cast holds because statusBarFactory() builds this class only for a MainStatusBar.
    MainStatusBar* bar() const { return static_cast<MainStatusBar*>(widget()); }
};

namespace
{

QAccessibleInterface* statusBarFactory(const QString&, QObject* object)
{
    // Returning null for any other object leaves it to Qt's other factories.
    if (auto* bar = qobject_cast<MainStatusBar*>(object))
        return new MainStatusBarAccessible(bar);
    return nullptr;
}

} // namespace

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    // A function-local static initialiser runs once, so building several bars installs the factory
    // only once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusBarFactory);
        return true;
    }();
    (void)factoryInstalled;
    setSizeGripEnabled(false);
}

MainStatusBar::~MainStatusBar()
{
    // An id of 0 marks a panel whose interface was never made; only made ones are released.
    for (QAccessible::Id id : panelIds_)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* MainStatusBar::panelInterface(int panel) const
{
    if (panel < 0 || panel >= kPanelCount)
        return nullptr;
    // panelIds_ is mutable so that const callers such as the accessible bar can register on first
    // use.
    if (!panelIds_[panel])
        panelIds_[panel] = QAccessible::registerAccessibleInterface(new StatusPanelAccessible(this, panel));
    return QAccessible::accessibleInterface(panelIds_[panel]);
}

void MainStatusBar::setPanelText(int panel, const QString& text)
{
    // Out-of-range panels and unchanged texts are ignored, so neither a repaint nor a name-change
    // event happens.
    if (panel < 0 || panel >= kPanelCount || texts_[panel] == text)
        return;
    texts_[panel] = text;
    update(panelRect(panel));
    // As Qt's own labels do, whether or not a tool listens.
    QAccessibleEvent changed(panelInterface(panel), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QString MainStatusBar::panelText(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? texts_[panel] : QString();
}

QRect MainStatusBar::panelRect(int panel) const
{
    // For a 600x24 bar, `all` is x=2, y=2, 596x21; panel 0 is x=2, 200 wide, and panel 1 starts at
    // 204 and is 394 wide. Any index other than 0 gets panel 1's rectangle.
    const QRect all = rect().adjusted(2, 2, -2, -1);
    if (panel == 0)
        return QRect(all.left(), all.top(), std::min(kPanel0Width, all.width()), all.height());
    return QRect(all.left() + kPanel0Width + 2, all.top(), std::max(0, all.width() - kPanel0Width - 2), all.height());
}

QSize MainStatusBar::sizeHint() const
{
    // Two panel-0 widths across; one text line plus 6 pixels for the frame and insets.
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
        // Saving and restoring keeps the frame's pen from reaching the owner's drawing function.
        painter.save();
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.restore();
        if (draw_) {
            painter.save();
            // The clip stops the drawing function from painting into the neighbouring panel; it is
            // given the frame inset by 2 horizontally and 1 vertically.
            painter.setClipRect(r);
            draw_(painter, panel, r.adjusted(2, 1, -2, -1));
            painter.restore();
        }
    }
}
