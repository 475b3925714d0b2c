#pragma once

#include "platform/core/ColumnLayout.h"
#include "platform/core/LargeMemory.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace SQLite
{
class Database;
class Statement;
} // namespace SQLite

enum class FilterMode {
    Contains,   // the value contains the text anywhere (a LIKE '%text%')
    StartsWith, // the value begins with the text
};

// A fraction of a width in whole pixels, rounded to the nearest with halves to even (0.5 * 101 -> 50).
int layoutPixels(double fraction, int width);

// A colour written as the Windows value r + g * 256 + b * 65536.
QColor winColor(int value);

// What a cell looks like beyond its text; invalid colours keep the grid's own.
struct CellStyle {
    QColor background;
    QColor foreground;
    bool bold = false;
};

// Pictures drawn in a cell at x pixels from its left edge (vertically centred), the text moved right by textIndent.
struct CellIcon {
    QPixmap pixmap;
    int x = 0;
};
struct CellDecoration {
    std::vector<CellIcon> icons;
    int textIndent = 0;
    bool empty() const { return icons.empty() && textIndent == 0; }
};

using CellFormatter = std::function<QString(const QVariant&)>;

// Stored 'YYYY-MM-DD' texts shown as dd.MM.yyyy; other values as num::valueText.
CellFormatter isoDateFormat();
// Numbers, and texts with ",", with exactly `decimals` decimals ("12,50"); other values as num::valueText.
CellFormatter decimalsFormat(int decimals);

// The rows of one grid, held in memory: loaded from a statement (one column per result column, named by its
// alias) or given by code. Filtering, quick search, sorting and footer sums run here, over the rows in memory.
//
// Row numbers in this interface are rows as shown (after filter and sort), 0-based, unless a name says "source".
// Column settings: the title, visibility, footers and the title marker belong to one load and are reset by the
// next (the columns are rebuilt from the new statement); formatters, sort kinds, alignments, filters, and keys and
// orders made with the load are kept by column name across loads.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // Runs the statement to its end and takes every row; the columns are the statement's result columns. The rows
    // of the previous load are let go once the first step has succeeded, before the first new row is stored, so
    // that two lists are never held at once. A failure raises SQLite::Exception: one of the first step leaves the
    // model unchanged, one of a later step leaves it empty (as after clear()).
    void load(SQLite::Statement& statement);
    // As load(statement) for `sql` on the database, with the cells read more cheaply (the way for large lists);
    // `sql` that does not prepare leaves the model unchanged too.
    void load(SQLite::Database& database, const std::string& sql);
    // The rows given; the previous ones are let go first.
    void setRows(const QStringList& columnNames, std::vector<std::vector<QVariant>> rows);
    void clear();
    // Counts the loads (load, setRows, clear), so that a view can tell a reload from a filter or sort.
    quint64 generation() const { return generation_; }

    // Columns
    int columnCount() const { return int(columns_.size()); }
    // The first column of that name (compared without regard to case), or -1. Setters given -1 do nothing.
    int column(const QString& name) const;
    QString columnName(int column) const;
    QStringList columnNames() const;
    void setTitle(int column, const QString& title);
    QString title(int column) const;
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    // Kept by name across loads.
    void setFormatter(const QString& columnName, CellFormatter formatter);
    void setSortKind(const QString& columnName, SortKind kind);
    void setAlignment(const QString& columnName, Qt::Alignment alignment);
    // The column's folded keys (what its filter, quick search and text sort compare) are made with each load,
    // not at their first use: the first keystroke after a load then waits no longer than any later one.
    void setKeysAtLoad(const QString& columnName, bool atLoad = true);
    // The column's ascending order (what its first sort after a load makes, with the keys it sorts by) is made
    // with each load instead: the first title click after a load then waits no longer than any later one.
    void setOrderAtLoad(const QString& columnName, bool atLoad = true);
    // Right for numbers, left for everything else, unless set.
    Qt::Alignment alignment(int column) const;

    // Rows and values
    int rowCount() const { return int(visible_.size()); }
    int totalRowCount() const { return rowTotal_; }
    int sourceRow(int row) const;
    // The row that shows a source row, or -1 when it is filtered out.
    int rowOfSource(int sourceRow) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& columnName) const;
    // The stored value as text: "" for null, numbers in the general form with "," ("12,5"), texts as they are.
    QString text(int row, int column) const;
    QString text(int row, const QString& columnName) const;
    // What the cell shows: the column's formatter, or text().
    QString displayText(int row, int column) const;
    // The case-folded key that filters and quick search compare (db::foldKey, made fast for common texts).
    static QString foldText(const QString& text);

    // Filters: one per column, all of them must hold; compared case-insensitively ("ё" as "е").
    // An active filter with an empty text still leaves out the rows whose value is null, as LIKE '%%' does.
    void setFilter(const QString& columnName, const QString& text, FilterMode mode = FilterMode::Contains);
    void setFilter(int column, const QString& text, FilterMode mode = FilterMode::Contains);
    void clearFilter(const QString& columnName);
    void clearFilters();
    // The text of the column's filter, nullopt when it has none.
    std::optional<QString> filterText(const QString& columnName) const;
    // A filter of `owner`'s own on the column, apart from the one above (a window's filter box beside the
    // grid's filter row): both hold, each is set and cleared without touching the other, and it is kept across
    // loads as the others are. clearFilters() removes these too.
    void setOwnFilter(const QString& owner, const QString& columnName, const QString& text,
                      FilterMode mode = FilterMode::Contains);
    void clearOwnFilter(const QString& owner, const QString& columnName);
    std::optional<QString> ownFilterText(const QString& owner, const QString& columnName) const;

    // Sorting, stable: rows of equal keys keep their order of load. A column's first sort after a load orders its
    // rows by radix passes over their keys, in time that grows about as their number; every later one, either way,
    // is one pass over that order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Back to the order of load (nothing to do when unsorted).
    void clearSort();
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Title marker of a sorted column: a bold title, and " V" appended to it when vMarker is set.
    void setTitleMarker(int column, bool bold, bool vMarker);
    void clearTitleMarkers();
    bool isTitleBold(int column) const;
    // The title as shown: with " V" when the column carries that marker.
    QString shownTitle(int column) const;

    // Search among the rows as shown, from row `from` on: the first whose value begins with `prefix`
    // (case-insensitive, "ё" as "е"), or -1.
    int findPrefix(int column, const QString& prefix, int from = 0) const;
    // The first row whose text() equals `text` exactly, or -1.
    int findText(int column, const QString& text) const;

    // Footer: fixed texts and sums of columns over the rows shown.
    void setFooterText(int column, const QString& text, Qt::Alignment alignment = Qt::AlignHCenter);
    // The sum of the column's numeric values (numbers, and texts with ","), shown by `format` (general by default).
    void setFooterSum(int column, CellFormatter format = {}, Qt::Alignment alignment = Qt::AlignRight);
    void clearFooters();
    bool hasFooters() const;
    QString footerText(int column) const;
    Qt::Alignment footerAlignment(int column) const;
    double columnSum(int column) const;

    // Looks of rows and cells, asked for each painted cell; the row is a row as shown.
    void setRowStyler(std::function<void(int row, CellStyle& style)> styler);
    void setCellStyler(std::function<void(int row, int column, CellStyle& style)> styler);
    void setCellDecorator(std::function<CellDecoration(int row, int column)> decorator);
    CellStyle cellStyle(int row, int column) const;
    CellDecoration cellDecoration(int row, int column) const;
    // Repaints every cell, for rules that depend on state outside the rows (a chosen formula).
    void refreshStyles();

    // Row numbers in the vertical header (1, 2, ...); off by default.
    void setRowNumbers(bool on);
    bool rowNumbers() const { return rowNumbers_; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // Titles, visibility or footers changed (not the rows).
    void columnsChanged();
    void footerChanged();

  private:
    struct Column {
        QString name;
        QString title;
        bool visible = true;
        bool titleBold = false;
        bool titleV = false;
        enum class Footer { None, Text, Sum } footer = Footer::None;
        QString footerText;
        Qt::Alignment footerAlignment;
        CellFormatter footerFormat;
    };
    struct Preset {
        CellFormatter formatter;
        SortKind sortKind = SortKind::Auto;
        std::optional<Qt::Alignment> alignment;
        bool keysAtLoad = false;
        bool orderAtLoad = false;
    };
    struct Filter {
        QString text;   // as given
        QString folded; // as compared
        FilterMode mode = FilterMode::Contains;
        QString key;    // its key in filters_: the folded column name, and its owner's name for an own filter
        QString column; // the folded column name
    };

    // One column's values, stored by what they hold (defined in GridModel.cpp).
    class Values;
    enum class Refilter {
        All,    // every row is tested
        Narrow, // the filters only got stricter: the rows shown are tested
        Widen,  // the filters only got looser: the rows left out are tested
    };

    void resetColumns(const QStringList& names);
    // A load in two halves: the reset begun and the previous rows let go, then the new ones installed and the
    // reset ended. A load that fails between them ends it empty (abandonLoad; nothing once installed).
    void releaseRows();
    void dropRows();
    void install(const QStringList& columnNames, std::vector<Values> values, int rows);
    void abandonLoad();
    void afterLoad();
    const Preset* preset(int column) const;
    struct FoldedKeys {
        largememory::Vector<char16_t> chars;   // every row's key, one after the other
        largememory::Vector<qsizetype> starts; // row r is chars[starts[r], starts[r + 1])
        bool built = false;
        QStringView key(int row) const
        {
            return QStringView(chars.data() + starts[row], starts[row + 1] - starts[row]);
        }
    };
    const FoldedKeys& foldedColumn(int column) const;
    // What a sort by a column compares, per source row: its group (0 null, 1 number, 2 date, 3 text, in that
    // order) and, for numbers and dates, their value. Made for the column's sort kind once per load.
    struct SortKeys {
        bool built = false;
        SortKind requested = SortKind::Auto;
        bool anyText = false;
        largememory::Vector<quint8> groups;
        largememory::Vector<double> values; // empty when the column sorts as text
        // The source rows in ascending order, and per position whether its key differs from the one before;
        // made on the column's first sort.
        bool ordered = false;
        largememory::Vector<int> ascending;
        largememory::Vector<char> runStarts;
    };
    SortKind requestedSortKind(int column) const;
    const SortKeys& sortKeys(int column) const;
    void orderRows(int column, SortKeys& keys) const;
    // The column's keys with their ascending order, made once per load and sort kind.
    const SortKeys& orderedKeys(int column) const;
    template <class Buffer> static qsizetype appendFolded(Buffer& out, qsizetype at, QStringView text);
    // Per row: its key contains the needle.
    static largememory::Vector<char> containing(const FoldedKeys& keys, QStringView needle, int rows);
    static QString filterKey(const QString& owner, const QString& columnName);
    void setKeyedFilter(const QString& key, const QString& columnName, const QString& text, FilterMode mode);
    void clearKeyedFilter(const QString& key);
    void applyFilters(Refilter how);
    void refilter(Refilter how);
    void invalidateFooter();
    static QString foldedName(const QString& name);

    std::vector<Column> columns_;
    QHash<QString, int> columnIndex_; // folded name -> first column
    std::vector<Values> values_;      // per column
    int rowTotal_ = 0;
    largememory::Vector<int> order_;                    // source rows in sort order
    largememory::Vector<int> visible_;                  // source rows shown, in sort order
    largememory::Vector<char> pass_;                    // per source row: passes the filters
    mutable std::vector<FoldedKeys> folded_;            // per column, built on first use, once per load
    mutable std::vector<SortKeys> sortKeys_;            // per column, once per load and sort kind
    QHash<QString, Preset> presets_;                    // folded column name -> kept settings
    QHash<QString, Filter> filters_;                    // Filter::key -> filter
    std::vector<std::pair<int, Filter>> activeFilters_; // resolved for the current columns
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    quint64 generation_ = 0;
    bool loading_ = false; // between releaseRows and install
    bool rowNumbers_ = false;
    mutable std::vector<std::optional<double>> sums_; // cached footer sums per column
    std::vector<char> numericColumn_;                 // per column: its values are numbers
    std::function<void(int, CellStyle&)> rowStyler_;
    std::function<void(int, int, CellStyle&)> cellStyler_;
    std::function<CellDecoration(int, int)> decorator_;
};
