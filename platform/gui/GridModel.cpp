#include "platform/gui/GridModel.h"

#include "platform/core/Database.h"
#include "platform/core/Numbers.h"

#include <QBrush>
#include <QDate>
#include <QFont>
#include <QStringMatcher>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cmath>
#include <numeric>

int layoutPixels(double fraction, int width)
{
    // nearbyint follows the default rounding mode, round-to-nearest-even.
    return int(std::nearbyint(fraction * double(width)));
}

QColor winColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace
{

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return true;
    default:
        return false;
    }
}

std::optional<double> numberOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return num::parse(v.toString());
    return std::nullopt;
}

// Digits only, 1 to maxLen of them; -1 otherwise.
int digits(QStringView s, int minLen, int maxLen)
{
    if (s.size() < minLen || s.size() > maxLen)
        return -1;
    int n = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// dd.MM.yyyy, d.M.yyyy or YYYY-MM-DD as a day number; the grids see thousands of these per sort, so no
// exceptions and no QDate::fromString format parsing.
std::optional<qint64> dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? std::optional<qint64>(v.toDate().toJulianDay()) : std::nullopt;
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString().trimmed();
    int y = -1, m = -1, d = -1;
    const auto dotParts = QStringView(s).split(u'.');
    if (dotParts.size() == 3) {
        d = digits(dotParts[0], 1, 2);
        m = digits(dotParts[1], 1, 2);
        y = digits(dotParts[2], 4, 4);
    } else {
        const auto dashParts = QStringView(s).split(u'-');
        if (dashParts.size() != 3)
            return std::nullopt;
        y = digits(dashParts[0], 4, 4);
        m = digits(dashParts[1], 2, 2);
        d = digits(dashParts[2], 2, 2);
    }
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d).toJulianDay();
}

} // namespace

// db::foldKey for the texts of a price list (ASCII, Cyrillic, digits, signs) without Qt's general case mapping,
// which makes the first filter after loading 100,000 rows noticeably slow. A character whose simple lower case is
// itself has no special lower casing either, except İ, so only such characters are copied; any other text takes
// the general road, and the result always equals db::foldKey. Writes at out[at], growing `out` as needed, and
// returns the position after the key.
qsizetype GridModel::appendFolded(QString& out, qsizetype at, QStringView text)
{
    if (out.size() < at + text.size())
        out.resize(std::max(out.size() * 2, at + text.size()));
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *o++ = u >= u'A' && u <= u'Z' ? char16_t(u + 0x20) : u;
        else if (u >= 0x410 && u <= 0x42F)
            *o++ = char16_t(u + 0x20);
        else if (u == 0x401 || u == 0x451)
            *o++ = char16_t(0x435);
        else if ((u >= 0x430 && u <= 0x44F) || (u != 0x130 && !c.isSurrogate() && c.toLower() == c))
            *o++ = u;
        else {
            const QString folded = db::foldKey(text);
            if (out.size() < at + folded.size())
                out.resize(std::max(out.size() * 2, at + folded.size()));
            std::copy(folded.cbegin(), folded.cend(), out.begin() + at);
            return at + folded.size();
        }
    }
    return at + text.size();
}

QString GridModel::foldText(const QString& text)
{
    QString out;
    out.truncate(appendFolded(out, 0, text));
    return out;
}

namespace
{

QFont boldFont()
{
    // Only the weight is set, so the view resolves the rest from its own font.
    QFont f;
    f.setBold(true);
    return f;
}

} // namespace

CellFormatter isoDateFormat()
{
    return [](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? num::showIsoDate(v.toString()) : GridModel::valueText(v);
    };
}

CellFormatter decimalsFormat(int decimals)
{
    return [decimals](const QVariant& v) {
        const auto n = numberOf(v);
        return n ? num::fixedDecimals(*n, decimals) : GridModel::valueText(v);
    };
}

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

QString GridModel::foldedName(const QString& name)
{
    return name.toCaseFolded();
}

// --- loading -------------------------------------------------------------------------------------------------

void GridModel::load(SQLite::Statement& statement)
{
    const int n = statement.getColumnCount();
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(statement.getColumnName(i));
    std::vector<std::vector<QVariant>> rows;
    while (statement.executeStep()) {
        std::vector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.push_back(db::value(statement, i));
        rows.push_back(std::move(row));
    }
    setRows(names, std::move(rows));
}

void GridModel::setRows(const QStringList& columnNames, std::vector<std::vector<QVariant>> rows)
{
    beginResetModel();
    resetColumns(columnNames);
    rows_ = std::move(rows);
    for (auto& row : rows_)
        row.resize(columns_.size());
    afterLoad();
    endResetModel();
    emit columnsChanged();
    emit footerChanged();
}

void GridModel::clear()
{
    setRows({}, {});
}

void GridModel::resetColumns(const QStringList& names)
{
    columns_.clear();
    columnIndex_.clear();
    for (const QString& name : names) {
        Column c;
        c.name = name;
        c.title = name;
        columnIndex_.insert(foldedName(name), int(columns_.size())); // overwritten below for duplicates
        columns_.push_back(std::move(c));
    }
    // The first column of a name wins.
    for (int i = int(columns_.size()) - 1; i >= 0; --i)
        columnIndex_.insert(foldedName(columns_[i].name), i);
}

void GridModel::afterLoad()
{
    ++generation_;
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    pass_.assign(rows_.size(), 1);
    folded_.assign(columns_.size(), {});
    sums_.assign(columns_.size(), std::nullopt);
    // Like the data-aware grids: numbers to the right; the first non-null value of a column decides.
    numericColumn_.assign(columns_.size(), 0);
    for (size_t c = 0; c < columns_.size(); ++c) {
        for (const auto& row : rows_) {
            if (!row[c].isNull()) {
                numericColumn_[c] = isNumeric(row[c]) ? 1 : 0;
                break;
            }
        }
    }
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    activeFilters_.clear();
    for (auto it = filters_.cbegin(); it != filters_.cend(); ++it) {
        const auto c = columnIndex_.constFind(it.key());
        if (c != columnIndex_.cend())
            activeFilters_.emplace_back(*c, *it);
    }
    visible_.clear();
    visible_.reserve(rows_.size());
    for (int r : order_) {
        pass_[r] = passes(r) ? 1 : 0;
        if (pass_[r])
            visible_.push_back(r);
    }
}

// --- columns -------------------------------------------------------------------------------------------------

int GridModel::column(const QString& name) const
{
    return columnIndex_.value(foldedName(name), -1);
}

QString GridModel::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[column].name : QString();
}

QStringList GridModel::columnNames() const
{
    QStringList out;
    for (const Column& c : columns_)
        out << c.name;
    return out;
}

void GridModel::setTitle(int column, const QString& title)
{
    if (column < 0 || column >= columnCount())
        return;
    columns_[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit columnsChanged();
}

QString GridModel::title(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[column].title : QString();
}

void GridModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount() || columns_[column].visible == visible)
        return;
    columns_[column].visible = visible;
    emit columnsChanged();
}

bool GridModel::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && columns_[column].visible;
}

void GridModel::setFormatter(const QString& columnName, CellFormatter formatter)
{
    presets_[foldedName(columnName)].formatter = std::move(formatter);
    const int c = column(columnName);
    if (c >= 0 && !rows_.empty())
        emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::DisplayRole});
}

void GridModel::setSortKind(const QString& columnName, SortKind kind)
{
    presets_[foldedName(columnName)].sortKind = kind;
}

void GridModel::setAlignment(const QString& columnName, Qt::Alignment alignment)
{
    presets_[foldedName(columnName)].alignment = alignment;
    const int c = column(columnName);
    if (c >= 0 && !rows_.empty())
        emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::TextAlignmentRole});
}

const GridModel::Preset* GridModel::preset(int column) const
{
    if (column < 0 || column >= columnCount() || presets_.isEmpty())
        return nullptr;
    const auto it = presets_.constFind(foldedName(columns_[column].name));
    return it == presets_.cend() ? nullptr : &*it;
}

Qt::Alignment GridModel::alignment(int column) const
{
    if (const Preset* p = preset(column); p && p->alignment)
        return *p->alignment;
    return column >= 0 && column < columnCount() && numericColumn_[column] ? Qt::AlignRight : Qt::AlignLeft;
}

// --- values --------------------------------------------------------------------------------------------------

int GridModel::sourceRow(int row) const
{
    return row >= 0 && row < rowCount() ? visible_[row] : -1;
}

int GridModel::rowOfSource(int sourceRow) const
{
    const auto it = std::find(visible_.begin(), visible_.end(), sourceRow);
    return it == visible_.end() ? -1 : int(it - visible_.begin());
}

QVariant GridModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return rows_[visible_[row]][column];
}

QVariant GridModel::value(int row, const QString& columnName) const
{
    return value(row, column(columnName));
}

QString GridModel::valueText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return num::general(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(v.toULongLong());
    case QMetaType::QDate:
        return num::showDate(v.toDate());
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

QString GridModel::text(int row, int column) const
{
    return valueText(value(row, column));
}

QString GridModel::text(int row, const QString& columnName) const
{
    return text(row, column(columnName));
}

QString GridModel::displayText(int row, int column) const
{
    const QVariant v = value(row, column);
    if (const Preset* p = preset(column); p && p->formatter)
        return p->formatter(v);
    return valueText(v);
}

// --- filtering -----------------------------------------------------------------------------------------------

const GridModel::FoldedKeys& GridModel::foldedColumn(int column) const
{
    FoldedKeys& keys = folded_[column];
    if (!keys.built) {
        // One buffer for the whole column: a filter keystroke allocates nothing per row, and the load allocates
        // nothing per row for texts.
        // Folding keeps the length of nearly every text, so one allocation of the texts' total length holds them.
        qsizetype total = 0;
        for (const auto& row : rows_) {
            const QVariant& v = row[column];
            total += v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData())->size() : 24;
        }
        keys.chars = QString(total, Qt::Uninitialized);
        keys.starts.clear();
        keys.starts.reserve(rows_.size() + 1);
        qsizetype at = 0;
        for (const auto& row : rows_) {
            keys.starts.push_back(at);
            const QVariant& v = row[column];
            if (v.typeId() == QMetaType::QString)
                at = appendFolded(keys.chars, at, *static_cast<const QString*>(v.constData()));
            else if (!v.isNull())
                at = appendFolded(keys.chars, at, valueText(v));
        }
        keys.starts.push_back(at);
        keys.chars.truncate(at);
        keys.built = true;
    }
    return keys;
}

bool GridModel::passes(int sourceRow) const
{
    for (const auto& [column, filter] : activeFilters_) {
        if (rows_[sourceRow][column].isNull())
            return false;
        if (filter.folded.isEmpty())
            continue;
        const QStringView key = foldedColumn(column).key(sourceRow);
        const bool ok =
            filter.mode == FilterMode::StartsWith ? key.startsWith(filter.folded) : key.contains(filter.folded);
        if (!ok)
            return false;
    }
    return true;
}

void GridModel::refilter(bool narrowing)
{
    beginResetModel();
    // Folded keys are built before the loop so that the loop itself allocates nothing.
    for (const auto& af : activeFilters_)
        foldedColumn(af.first);
    std::vector<QStringMatcher> matchers;
    matchers.reserve(activeFilters_.size());
    for (const auto& af : activeFilters_)
        matchers.emplace_back(af.second.folded, Qt::CaseSensitive);

    auto match = [&](int r) {
        for (size_t i = 0; i < activeFilters_.size(); ++i) {
            const auto& [column, filter] = activeFilters_[i];
            if (rows_[r][column].isNull())
                return false;
            if (filter.folded.isEmpty())
                continue;
            const QStringView key = folded_[column].key(r);
            if (filter.mode == FilterMode::StartsWith ? !key.startsWith(filter.folded) : matchers[i].indexIn(key) < 0)
                return false;
        }
        return true;
    };

    if (narrowing) {
        // Every row the new filters let through passed the old ones, so only the rows shown need a look.
        std::vector<int> next;
        next.reserve(visible_.size());
        for (int r : visible_) {
            pass_[r] = match(r) ? 1 : 0;
            if (pass_[r])
                next.push_back(r);
        }
        visible_ = std::move(next);
    } else {
        visible_.clear();
        for (int r : order_) {
            pass_[r] = match(r) ? 1 : 0;
            if (pass_[r])
                visible_.push_back(r);
        }
    }
    endResetModel();
    invalidateFooter();
}

void GridModel::setFilter(const QString& columnName, const QString& text, FilterMode mode)
{
    const QString key = foldedName(columnName);
    Filter f;
    f.text = text;
    f.folded = db::foldKey(f.text);
    f.mode = mode;

    bool narrowing = false;
    const auto old = filters_.constFind(key);
    if (old != filters_.cend()) {
        if (old->mode == mode && old->folded == f.folded) {
            filters_[key].text = f.text;
            return;
        }
        narrowing = old->mode == mode &&
                    (mode == FilterMode::Contains ? f.folded.contains(old->folded) : f.folded.startsWith(old->folded));
    }
    filters_.insert(key, f);

    const int c = column(columnName);
    if (c < 0)
        return;
    bool found = false;
    for (auto& af : activeFilters_) {
        if (af.first == c) {
            af.second = f;
            found = true;
        }
    }
    if (!found)
        activeFilters_.emplace_back(c, f);
    refilter(narrowing && found);
}

void GridModel::setFilter(int column, const QString& text, FilterMode mode)
{
    if (column >= 0 && column < columnCount())
        setFilter(columns_[column].name, text, mode);
}

void GridModel::clearFilter(const QString& columnName)
{
    if (filters_.remove(foldedName(columnName)) == 0)
        return;
    const int c = column(columnName);
    const auto before = activeFilters_.size();
    std::erase_if(activeFilters_, [c](const auto& af) { return af.first == c; });
    if (activeFilters_.size() != before)
        refilter(false);
}

void GridModel::clearFilters()
{
    if (filters_.isEmpty())
        return;
    filters_.clear();
    const bool hadActive = !activeFilters_.empty();
    activeFilters_.clear();
    if (hadActive)
        refilter(false);
}

std::optional<QString> GridModel::filterText(const QString& columnName) const
{
    const auto it = filters_.constFind(foldedName(columnName));
    return it == filters_.cend() ? std::nullopt : std::optional<QString>(it->text);
}

// --- sorting -------------------------------------------------------------------------------------------------

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    SortKind kind = SortKind::Auto;
    if (const Preset* p = preset(column))
        kind = p->sortKind;
    if (kind == SortKind::Auto) {
        kind = SortKind::Number;
        for (const auto& row : rows_) {
            if (!row[column].isNull() && !isNumeric(row[column])) {
                kind = SortKind::Text;
                break;
            }
        }
    }

    // Groups: nulls, numbers, dates, texts.
    struct Key {
        int group;
        double number;
    };
    std::vector<Key> keys(rows_.size());
    bool needText = false;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariant& v = rows_[r][column];
        Key k{3, 0};
        if (v.isNull()) {
            k.group = 0;
        } else if (kind == SortKind::Number || kind == SortKind::NumberOrDate) {
            if (const auto n = numberOf(v))
                k = {1, *n};
            else if (kind == SortKind::NumberOrDate)
                if (const auto d = dateOf(v))
                    k = {2, double(*d)};
        } else if (kind == SortKind::Date) {
            if (const auto d = dateOf(v))
                k = {2, double(*d)};
        }
        needText = needText || k.group == 3;
        keys[r] = k;
    }
    // The RU collation is the order of the folded keys, which the filters keep anyway.
    const FoldedKeys* texts = needText ? &foldedColumn(column) : nullptr;
    auto less = [&](int a, int b) {
        const Key& ka = keys[a];
        const Key& kb = keys[b];
        if (ka.group != kb.group)
            return ka.group < kb.group;
        if (ka.group == 1 || ka.group == 2)
            return ka.number < kb.number;
        if (ka.group == 3)
            return texts->key(a).compare(texts->key(b)) < 0;
        return false;
    };

    beginResetModel();
    std::iota(order_.begin(), order_.end(), 0);
    if (order == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    visible_.clear();
    for (int r : order_)
        if (pass_[r])
            visible_.push_back(r);
    sortColumn_ = column;
    sortOrder_ = order;
    endResetModel();
}

void GridModel::clearSort()
{
    beginResetModel();
    std::iota(order_.begin(), order_.end(), 0);
    visible_.clear();
    for (int r : order_)
        if (pass_[r])
            visible_.push_back(r);
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    endResetModel();
}

void GridModel::setTitleMarker(int column, bool bold, bool vMarker)
{
    if (column < 0 || column >= columnCount())
        return;
    columns_[column].titleBold = bold;
    columns_[column].titleV = vMarker;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::clearTitleMarkers()
{
    for (Column& c : columns_)
        c.titleBold = c.titleV = false;
    if (!columns_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

bool GridModel::isTitleBold(int column) const
{
    return column >= 0 && column < columnCount() && columns_[column].titleBold;
}

QString GridModel::shownTitle(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    return columns_[column].titleV ? columns_[column].title + QStringLiteral(" V") : columns_[column].title;
}

// --- search --------------------------------------------------------------------------------------------------

int GridModel::findPrefix(int column, const QString& prefix, int from) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    const QString folded = db::foldKey(prefix);
    const auto& keys = foldedColumn(column);
    for (int row = std::max(0, from); row < rowCount(); ++row) {
        const int r = visible_[row];
        if (!rows_[r][column].isNull() && keys.key(r).startsWith(folded))
            return row;
    }
    return -1;
}

int GridModel::findText(int column, const QString& text) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    for (int row = 0; row < rowCount(); ++row)
        if (valueText(rows_[visible_[row]][column]) == text)
            return row;
    return -1;
}

// --- footer --------------------------------------------------------------------------------------------------

void GridModel::setFooterText(int column, const QString& text, Qt::Alignment alignment)
{
    if (column < 0 || column >= columnCount())
        return;
    Column& c = columns_[column];
    c.footer = Column::Footer::Text;
    c.footerText = text;
    c.footerAlignment = alignment;
    emit footerChanged();
}

void GridModel::setFooterSum(int column, CellFormatter format, Qt::Alignment alignment)
{
    if (column < 0 || column >= columnCount())
        return;
    Column& c = columns_[column];
    c.footer = Column::Footer::Sum;
    c.footerFormat = std::move(format);
    c.footerAlignment = alignment;
    emit footerChanged();
}

void GridModel::clearFooters()
{
    for (Column& c : columns_)
        c.footer = Column::Footer::None;
    emit footerChanged();
}

bool GridModel::hasFooters() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const Column& c) { return c.footer != Column::Footer::None; });
}

double GridModel::columnSum(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    if (sums_[column])
        return *sums_[column];
    double sum = 0;
    for (int r : visible_)
        if (const auto n = numberOf(rows_[r][column]))
            sum += *n;
    sums_[column] = sum;
    return sum;
}

QString GridModel::footerText(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    const Column& c = columns_[column];
    switch (c.footer) {
    case Column::Footer::Text:
        return c.footerText;
    case Column::Footer::Sum: {
        const double sum = columnSum(column);
        return c.footerFormat ? c.footerFormat(sum) : num::general(sum);
    }
    case Column::Footer::None:
        break;
    }
    return QString();
}

Qt::Alignment GridModel::footerAlignment(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[column].footerAlignment : Qt::Alignment();
}

void GridModel::invalidateFooter()
{
    std::fill(sums_.begin(), sums_.end(), std::nullopt);
    emit footerChanged();
}

// --- looks ---------------------------------------------------------------------------------------------------

void GridModel::setRowStyler(std::function<void(int, CellStyle&)> styler)
{
    rowStyler_ = std::move(styler);
    refreshStyles();
}

void GridModel::setCellStyler(std::function<void(int, int, CellStyle&)> styler)
{
    cellStyler_ = std::move(styler);
    refreshStyles();
}

void GridModel::setCellDecorator(std::function<CellDecoration(int, int)> decorator)
{
    decorator_ = std::move(decorator);
    refreshStyles();
}

CellStyle GridModel::cellStyle(int row, int column) const
{
    CellStyle style;
    if (row < 0 || row >= rowCount())
        return style;
    if (rowStyler_)
        rowStyler_(row, style);
    if (cellStyler_)
        cellStyler_(row, column, style);
    return style;
}

CellDecoration GridModel::cellDecoration(int row, int column) const
{
    if (!decorator_ || row < 0 || row >= rowCount())
        return {};
    return decorator_(row, column);
}

void GridModel::refreshStyles()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::setRowNumbers(bool on)
{
    if (rowNumbers_ == on)
        return;
    rowNumbers_ = on;
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// --- QAbstractTableModel -------------------------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, col);
    case Qt::EditRole:
    case Qt::UserRole:
        return value(row, col);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(col) | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        if (!rowStyler_ && !cellStyler_)
            return {};
        const CellStyle s = cellStyle(row, col);
        return s.background.isValid() ? QVariant(QBrush(s.background)) : QVariant();
    }
    case Qt::ForegroundRole: {
        if (!rowStyler_ && !cellStyler_)
            return {};
        const CellStyle s = cellStyle(row, col);
        return s.foreground.isValid() ? QVariant(QBrush(s.foreground)) : QVariant();
    }
    case Qt::FontRole: {
        if (!rowStyler_ && !cellStyler_)
            return {};
        return cellStyle(row, col).bold ? QVariant(boldFont()) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return rowNumbers_ ? QVariant(QString::number(section + 1)) : QVariant(QString());
        return {};
    }
    // A bold title is drawn by the grid's header in the grid's own font (isTitleBold); a font given here would
    // replace that font whole.
    return role == Qt::DisplayRole ? QVariant(shownTitle(section)) : QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
