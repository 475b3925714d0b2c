#pragma once

#include "platform/gui/GridModel.h"

#include <QElapsedTimer>
#include <QWidget>

class DataGridView;
class DataGridHeader;
class DataGridRowHeader;
class DataGridFooter;
class DataGridDelegate;
class QLineEdit;
class QTableView;

// The one data grid of the client: a read-only table over its GridModel with whole-row selection, an indicator
// column (current-row marker, optional row numbers), an optional filter row under the titles, an optional footer
// row (fixed texts and sums), title clicks, ellipsis and tool tips for cut texts, optional highlight of the row
// under the pointer, and keyboard signals for the windows' handlers.
//
// The grid's objectName is the one the window gives it; its filter edits are named "filter_" + column name.
class DataGrid : public QWidget
{
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    GridModel* model() const { return model_; }
    // The table, which takes the keyboard whenever the grid is given it (the grid's focus proxy).
    QTableView* view() const;
    // What assistive tools call the grid and its table; its filter edits are called "Фильтр: " + the title.
    void setTableName(const QString& name);

    // Column layout: named columns get a fraction of layoutWidth() (rounded, halves to even), a pixel width,
    // hidden, or shown at the default width; the others keep their state. The layout is remembered and, while
    // layoutOnResize is on (the default), applied again whenever the width changes.
    void setColumnLayout(const ColumnLayout& layout);
    void relayout();
    void setLayoutOnResize(bool on) { layoutOnResize_ = on; }
    // Widths act as proportions that together fill the width (the layout's pixel widths included).
    void setFitColumnsToWidth(bool on);
    // The width the fractions refer to: the table's viewport.
    int layoutWidth() const;
    int columnWidth(int column) const;
    bool isColumnHidden(int column) const;
    int defaultColumnWidth() const;

    // Rows as shown by the model (after filter and sort).
    int rowCount() const;
    // -1 when the grid is empty.
    int currentRow() const;
    // Moves to a row and shows it; a row past the end goes to the last row, a negative one to the first.
    void setCurrentRow(int row);
    int currentColumn() const;

    void setFontPointSize(int size);
    int fontPointSize() const;
    // Text lines per row (two for grids whose texts wrap).
    void setRowLines(int lines);
    void setRowNumbers(bool on);
    void setIndicatorVisible(bool on);
    void setHotTrack(bool on);
    int hotRow() const;
    // Cut texts of cells and titles end with an ellipsis and show their full text as a tool tip (on by default).
    void setEllipsisTips(bool on);
    bool isCellTextCut(int row, int column) const;
    void setFooterVisible(bool on);
    bool isFooterVisible() const;
    void setFooterColor(const QColor& color);
    QWidget* footer() const;
    // The filter row under the titles: typing filters the column locally (case-insensitive, contains);
    // an empty edit removes that column's filter.
    void setFilterRowVisible(bool on);
    bool isFilterRowVisible() const;
    QLineEdit* filterEdit(int column) const;
    void setFilterRowMode(FilterMode mode) { filterRowMode_ = mode; }
    // Typing letters jumps to the first row whose value in the current column begins with them; the typed
    // text restarts after a pause of 1.5 s.
    void setIncrementalSearch(bool on) { incrementalSearch_ = on; }
    QString incrementalSearchText() const { return searchText_; }

  signals:
    void titleClicked(int column);
    void currentRowChanged(int row);
    // Any double click on the table, rows or not.
    void doubleClicked();
    void cellClicked(int row, int column);
    // After the press has moved the current row; row is -1 below the last row.
    void mousePressed(Qt::MouseButton button, int row);
    // Every key pressed in the table, before the specific signals below.
    void keyPressed(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    void enterPressed();
    void escapePressed();
    void deletePressed();
    void backspacePressed();
    // 0-9 of the main keyboard and of the numeric keypad.
    void digitPressed(int digit);
    void filterTextChanged(int column, const QString& text);

  private:
    friend class DataGridView;
    friend class DataGridFooter;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyLayout();
    void applyWidths();
    void syncHidden();
    void updateRowHeight();
    void incrementalSearch(const QString& text);

    GridModel* model_;
    DataGridView* view_;
    DataGridHeader* header_;
    DataGridRowHeader* rowHeader_;
    DataGridFooter* footer_;
    DataGridDelegate* delegate_;
    ColumnLayout layout_;
    std::vector<int> baseWidths_; // widths before fitting, per column (0: default)
    bool layoutOnResize_ = true;
    bool fitToWidth_ = false;
    int rowLines_ = 1;
    int lastLayoutWidth_ = -1;
    FilterMode filterRowMode_ = FilterMode::Contains;
    bool incrementalSearch_ = false;
    QString searchText_;
    QElapsedTimer searchClock_;
    int searchColumn_ = -1;
    int savedSourceRow_ = -1;
    quint64 savedGeneration_ = 0;
};
