#pragma once

// The pieces DataGrid is made of; only DataGrid.cpp and the tests use them.

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <vector>

class DataGrid;
class GridModel;
class QLineEdit;

// The table itself: hands keys and mouse events to the grid's signals.
class DataGridView : public QTableView
{
    Q_OBJECT
  public:
    explicit DataGridView(DataGrid* grid);
    int hotRow() const { return hotRow_; }
    void setHotTrack(bool on);
    // The grid's own incremental search replaces the view's.
    void keyboardSearch(const QString&) override {}
    QStyleOptionViewItem cellOption(const QModelIndex& index) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void setHotRow(int row);

    DataGrid* grid_;
    bool hotTrack_ = false;
    int hotRow_ = -1;
};

// Column titles, with an optional row of filter edits under them.
class DataGridHeader : public QHeaderView
{
    Q_OBJECT
  public:
    explicit DataGridHeader(QWidget* parent);
    void setFilterRowVisible(bool on);
    bool filterRowVisible() const { return filterRow_; }
    // One edit per column of the model; kept while the column names stay the same.
    void rebuildEditors(const GridModel& model);
    QLineEdit* editor(int column) const;
    void setTips(bool on) { tips_ = on; }
    QSize sizeHint() const override;
    void positionEditors();

  signals:
    void filterEdited(int column, const QString& text);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;

  private:
    int editorHeight() const;

    bool filterRow_ = false;
    bool tips_ = true;
    QStringList editorColumns_;
    std::vector<QLineEdit*> editors_;
};

// The indicator column: row numbers when the model gives them, and a marker on the current row.
class DataGridRowHeader : public QHeaderView
{
    Q_OBJECT
  public:
    explicit DataGridRowHeader(QWidget* parent);
    void setCurrentRow(int row);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

  private:
    int currentRow_ = -1;
};

// The footer row under the table, its cells aligned under the columns.
class DataGridFooter : public QWidget
{
    Q_OBJECT
  public:
    explicit DataGridFooter(DataGrid* grid);
    void setTextColor(const QColor& color);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DataGrid* grid_;
    QColor color_;
};

// Cell painting: row colours and fonts come through the model's roles; this adds icons, the row under the
// pointer, and tool tips for cut texts.
class DataGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
  public:
    DataGridDelegate(DataGrid* grid, DataGridView* view);
    void setTips(bool on) { tips_ = on; }
    // The cell's text does not fit its width and is shown with an ellipsis.
    bool textCut(const QModelIndex& index) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    DataGrid* grid_;
    DataGridView* view_;
    bool tips_ = true;
};
