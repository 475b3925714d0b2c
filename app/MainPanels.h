#pragma once

#include <QAccessible>
#include <QStatusBar>
#include <QString>
#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

// A titled panel whose body folds away under its title bar; several stack in a CategoryPanelGroup.
class CategoryPanel : public QWidget
{
    Q_OBJECT
  public:
    CategoryPanel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;
    QVBoxLayout* bodyLayout() const { return bodyLayout_; }
    QWidget* body() const { return body_; }

    bool isCollapsed() const { return collapsed_; }
    // Emits collapsed() or expanded() when the state changes.
    void setCollapsed(bool collapsed);
    void collapse() { setCollapsed(true); }
    void expand() { setCollapsed(false); }

  signals:
    void collapsed();
    void expanded();

  private:
    QToolButton* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    bool collapsed_ = false;
};

// A column of CategoryPanels, top-aligned.
class CategoryPanelGroup : public QWidget
{
    Q_OBJECT
  public:
    explicit CategoryPanelGroup(QWidget* parent = nullptr);
    // The panel becomes a child of the group; `stretch` gives it the spare height.
    void addPanel(CategoryPanel* panel, int stretch = 0);

  private:
    QVBoxLayout* layout_ = nullptr;
};

// The main window's status bar: panel 0 of a fixed width, panel 1 the rest; every panel is drawn by the
// owner's drawing function, so that a text can take its own colour. Since nothing but paint shows the texts,
// each panel is also an accessible child of the bar (static text, its text as the name), and every change of a
// text is announced to assistive tools as a name change of its panel.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT
  public:
    using DrawPanel = std::function<void(QPainter& painter, int panel, const QRect& rect)>;

    explicit MainStatusBar(QWidget* parent = nullptr);
    ~MainStatusBar() override;

    static constexpr int kPanelCount = 2;
    static constexpr int kPanel0Width = 200;

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    QRect panelRect(int panel) const;
    void setDrawPanel(DrawPanel draw) { draw_ = std::move(draw); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    friend class MainStatusBarAccessible;
    // The accessible interface of a panel, made and registered on first use, released with the bar.
    QAccessibleInterface* panelInterface(int panel) const;

    QString texts_[kPanelCount];
    DrawPanel draw_;
    mutable QAccessible::Id panelIds_[kPanelCount] = {};
};
