/*
 * Builds a table widget on a QTableView over a GridModel. Around the view it adds a header that
 * can carry filter editors, a row header that marks the current row, a footer drawn under the
 * columns, and a delegate for hot tracking, icons and tips for cut-off text. DataGrid owns these
 * parts and wires them together. Key and mouse events become its signals. Model resets rebuild the
 * filter editors and restore the current row. Column widths come from a named layout or are spread
 * to fill the viewport. Viewport resizes, section changes and horizontal scrolling all reposition
 * the editors and repaint the footer, so both stay aligned with the columns.
 */
#include "platform/gui/DataGrid.h"

#include "platform/gui/DataGridParts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// If more than 1.5 s passes between typed characters, the incremental search starts over.
constexpr int kSearchPauseMs = 1500;
// The extra width of the row header, left free for the current-row marker.
constexpr int kMarkerWidth = 10;

// Null for any other model.
const GridModel* gridModel(const QAbstractItemModel* model)
{
    return qobject_cast<const GridModel*>(model);
}

} // namespace

// --- DataGridView ------------------------------------------------------------------------------------------

DataGridView::DataGridView(DataGrid* grid) : QTableView(grid), grid_(grid) {}

void DataGridView::setHotTrack(bool on)
{
    hotTrack_ = on;
    // Mouse tracking delivers move events with no button pressed; turning hot tracking off also
    // clears the highlighted row.
    setMouseTracking(on);
    if (!on)
        setHotRow(-1);
}

void DataGridView::setHotRow(int row)
{
    // Repaints only when the row really changes, since every mouse move calls this.
    if (row == hotRow_)
        return;
    hotRow_ = row;
    viewport()->update();
}

void DataGridView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    // Every key press is reported first, including the keys handled below.
    emit grid_->keyPressed(key, mods, text);
    // These keys belong to the windows' handlers: they never reach a dialog's default button or its Esc.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit grid_->enterPressed();
        event->accept();
        return;
    case Qt::Key_Escape:
        emit grid_->escapePressed();
        event->accept();
        return;
    case Qt::Key_Delete:
        emit grid_->deletePressed();
        event->accept();
        return;
    case Qt::Key_Backspace:
        emit grid_->backspacePressed();
        event->accept();
        return;
    default:
        break;
    }
    // Only keys without Ctrl, Alt or Meta count as typing. Shift is allowed, so capital letters
    // search too.
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Digits report their value (Key_5 gives 5) and also feed the search.
        emit grid_->digitPressed(key - Qt::Key_0);
        if (grid_->incrementalSearch_)
            grid_->incrementalSearch(text);
        event->accept();
        return;
    }
    // Printable text is swallowed even when search is off, so it never reaches the table's own
    // handling.
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        if (grid_->incrementalSearch_)
            grid_->incrementalSearch(text);
        event->accept();
        return;
    }
    // Navigation keys and keys with modifiers go to the table's own handling.
    QTableView::keyPressEvent(event);
}

void DataGridView::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends releases between repeated presses; only the real release is reported.
    if (!event->isAutoRepeat())
        emit grid_->keyReleased(event->key(), event->modifiers());
    QTableView::keyReleaseEvent(event);
}

void DataGridView::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first, so the clicked row is already current when mousePressed is
    // emitted. rowAt gives -1 below the last row.
    QTableView::mousePressEvent(event);
    emit grid_->mousePressed(event->button(), rowAt(event->position().toPoint().y()));
}

void DataGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit grid_->doubleClicked();
}

void DataGridView::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    if (hotTrack_)
        setHotRow(rowAt(event->position().toPoint().y()));
}

void DataGridView::leaveEvent(QEvent* event)
{
    setHotRow(-1);
    QTableView::leaveEvent(event);
}

void DataGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A move to another column in the same row does not count; only a row change, or the current
    // index appearing or disappearing, does.
    if (current.row() != previous.row() || current.isValid() != previous.isValid()) {
        grid_->rowHeader_->setCurrentRow(current.isValid() ? current.row() : -1);
        emit grid_->currentRowChanged(current.isValid() ? current.row() : -1);
    }
}

QStyleOptionViewItem DataGridView::cellOption(const QModelIndex& index) const
{
    // The view's own option, with the cell's rectangle, for the delegate to measure text in
    // textCut.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

// --- DataGridHeader ----------------------------------------------------------------------------------------

DataGridHeader::DataGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setTextElideMode(Qt::ElideRight);
    setSectionResizeMode(QHeaderView::Interactive);
    connect(this, &QHeaderView::sectionResized, this, &DataGridHeader::positionEditors);
    connect(this, &QHeaderView::sectionMoved, this, &DataGridHeader::positionEditors);
}

int DataGridHeader::editorHeight() const
{
    // Room for one line of text plus 8 pixels, and only while the filter row is shown.
    return filterRow_ ? fontMetrics().height() + 8 : 0;
}

QSize DataGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The editors sit in a strip at the bottom of the header, inside its height.
    size.rheight() += editorHeight();
    return size;
}

void DataGridHeader::setFilterRowVisible(bool on)
{
    if (filterRow_ == on)
        return;
    filterRow_ = on;
    for (QLineEdit* e : editors_)
        e->setVisible(on);
    updateGeometry();
    // The table lays out its header and viewport again on this signal.
    emit geometriesChanged();
    positionEditors();
}

void DataGridHeader::rebuildEditors(const GridModel& model)
{
    const QStringList names = model.columnNames();
    // Editors are recreated only when the column names change. Otherwise the existing ones are
    // kept and only their names and texts are refreshed.
    if (names != editorColumns_) {
        for (QLineEdit* e : editors_) {
            e->hide();
            // deleteLater destroys each editor only once control is back in the event loop.
            e->deleteLater();
        }
        editors_.clear();
        editorColumns_ = names;
        for (int c = 0; c < names.size(); ++c) {
            auto* edit = new QLineEdit(viewport());
            edit->setObjectName(QStringLiteral("filter_") + names[c]);
            edit->setVisible(filterRow_);
            connect(edit, &QLineEdit::textChanged, this,
                    [this, c](const QString& text) { emit filterEdited(c, text); });
            editors_.push_back(edit);
        }
    }
    for (int c = 0; c < int(editors_.size()); ++c) {
        editors_[c]->setAccessibleName(QStringLiteral("Фильтр: ") + model.title(c));
        // A column with no filter shows an empty editor.
        const QString text = model.filterText(names[c]).value_or(QString());
        if (editors_[c]->text() != text) {
            // Blocked so that writing the model's filter back into the editor does not emit
            // filterEdited again.
            const QSignalBlocker block(editors_[c]);
            editors_[c]->setText(text);
        }
    }
    positionEditors();
}

QLineEdit* DataGridHeader::editor(int column) const
{
    return column >= 0 && column < int(editors_.size()) ? editors_[column] : nullptr;
}

void DataGridHeader::positionEditors()
{
    if (!filterRow_)
        return;
    const int h = editorHeight();
    const int top = height() - h;
    for (int c = 0; c < int(editors_.size()); ++c) {
        QLineEdit* e = editors_[c];
        // Editors of hidden columns, and of columns beyond the header's count, are hidden.
        if (c >= count() || isSectionHidden(c)) {
            e->hide();
            continue;
        }
        // Section positions are in viewport coordinates, so the editors follow horizontal
        // scrolling.
        e->setGeometry(sectionViewportPosition(c), top, sectionSize(c), h);
        e->show();
    }
}

void DataGridHeader::updateGeometries()
{
    // The base lays out the header after resizes and model changes; the editors are then placed to
    // match.
    QHeaderView::updateGeometries();
    positionEditors();
}

void DataGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QRect titleRect = rect;
    // The title gets the header's height less the editor strip at its bottom.
    titleRect.setHeight(rect.height() - editorHeight());
    // The bold font stays on the painter for the base call below.
    if (const GridModel* m = gridModel(model()); m && m->isTitleBold(logicalIndex)) {
        QFont f = font();
        f.setBold(true);
        painter->setFont(f);
    }
    QHeaderView::paintSection(painter, titleRect, logicalIndex);
}

bool DataGridHeader::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int section = logicalIndexAt(help->pos());
        // A tip shows only over the title strip, not over the editors, and only while tips are on.
        if (tips_ && section >= 0 && help->pos().y() < height() - editorHeight()) {
            const QString title = model()->headerData(section, Qt::Horizontal).toString();
            QFont f = font();
            if (const GridModel* m = gridModel(model()); m && m->isTitleBold(section))
                f.setBold(true);
            const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
            // The tip shows only when the title and a margin on each side are wider than the
            // section. A 120-pixel title with 4-pixel margins needs a section narrower than 128.
            if (QFontMetrics(f).horizontalAdvance(title) + 2 * margin > sectionSize(section)) {
                QToolTip::showText(help->globalPos(), title, this);
                return true;
            }
        }
        // The event is handled in both cases, so the base never shows a tip of its own.
        QToolTip::hideText();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

// --- DataGridRowHeader -------------------------------------------------------------------------------------

DataGridRowHeader::DataGridRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    // Numbers to the right, the current-row marker in the space on the left.
    setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSectionsClickable(false);
    setHighlightSections(false);
}

void DataGridRowHeader::setCurrentRow(int row)
{
    if (row == currentRow_)
        return;
    currentRow_ = row;
    viewport()->update();
}

void DataGridRowHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base leaves the painter clipped to nothing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The marker is drawn only in the current row's section.
    if (logicalIndex != currentRow_)
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::WindowText));
    const int cy = rect.center().y();
    const int x = rect.left() + 3;
    // A right-pointing triangle, 5 pixels wide and 8 high, set 3 pixels in from the left edge and
    // centred on the row.
    const QPointF marker[3] = {{double(x), cy - 4.0}, {x + 5.0, double(cy)}, {double(x), cy + 4.0}};
    painter->drawPolygon(marker, 3);
    painter->restore();
}

QSize DataGridRowHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The extra kMarkerWidth keeps the right-aligned number clear of the marker.
    size.rwidth() += kMarkerWidth;
    return size;
}

// --- DataGridFooter ----------------------------------------------------------------------------------------

DataGridFooter::DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid)
{
    setObjectName(QStringLiteral("footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DataGridFooter::setTextColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize DataGridFooter::sizeHint() const
{
    // One text line plus 6 pixels high; the width of 100 is only a hint, and the layout stretches
    // it.
    return {100, fontMetrics().height() + 6};
}

void DataGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QTableView* view = grid_->view();
    const QHeaderView* header = view->horizontalHeader();
    const GridModel* model = grid_->model();
    const QColor lineColor = palette().color(QPalette::Mid);
    // The viewport's left edge inside the table, just past the row header, where column 0 starts
    // when not scrolled.
    const int x0 = view->viewport()->geometry().x();
    p.setPen(lineColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(x0 - 1, 0, x0 - 1, height());
    // Clipped to the viewport's span, so columns scrolled out of view do not draw over the row
    // header area.
    p.setClipRect(QRect(x0, 0, view->viewport()->width(), height()));
    p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // Cells line up with the header sections, shifted by the row header and by horizontal
        // scrolling.
        const QRect cell(x0 + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        const QString text = model->footerText(c);
        if (!text.isEmpty()) {
            const QRect textRect = cell.adjusted(3, 0, -3, 0);
            p.drawText(textRect, int(model->footerAlignment(c) | Qt::AlignVCenter),
                       fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        }
        // The divider is drawn in the line colour, and the text pen is put back for the next
        // column.
        const QPen textPen = p.pen();
        p.setPen(lineColor);
        p.drawLine(cell.right(), 0, cell.right(), height());
        p.setPen(textPen);
    }
}

// --- DataGridDelegate --------------------------------------------------------------------------------------

DataGridDelegate::DataGridDelegate(DataGrid* grid, DataGridView* view)
    : QStyledItemDelegate(grid), grid_(grid), view_(view)
{
}

void DataGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A hot row that is selected keeps its selection colours.
    if (index.row() == view_->hotRow() && !(option->state & QStyle::State_Selected)) {
        const QColor base = option->backgroundBrush.style() == Qt::NoBrush ? option->palette.color(QPalette::Base)
                                                                           : option->backgroundBrush.color();
        const QColor hi = option->palette.color(QPalette::Highlight);
        // Three parts base to one part highlight in each channel. White with a highlight of (0,
        // 120, 215) gives (191, 221, 245).
        option->backgroundBrush = QColor((base.red() * 3 + hi.red()) / 4, (base.green() * 3 + hi.green()) / 4,
                                         (base.blue() * 3 + hi.blue()) / 4);
    }
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CellDecoration decoration = grid_->model()->cellDecoration(index.row(), index.column());
    // A cell without decoration falls back to the standard painting.
    if (decoration.empty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the background, selection and focus without text; the text is drawn
    // afterwards, past the icons.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    for (const CellIcon& icon : decoration.icons) {
        const qreal dpr = icon.pixmap.devicePixelRatio();
        // The height is in device-independent pixels, so a high-DPI pixmap centres like a normal
        // one.
        const int h = int(icon.pixmap.height() / dpr);
        painter->drawPixmap(QPoint(opt.rect.left() + icon.x, opt.rect.top() + (opt.rect.height() - h) / 2),
                            icon.pixmap);
    }
    // The text starts textIndent plus 3 pixels in and stops 3 pixels short of the right edge.
    const QRect textRect = opt.rect.adjusted(decoration.textIndent + 3, 0, -3, 0);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, int(opt.displayAlignment),
                      QFontMetrics(opt.font).elidedText(text, opt.textElideMode, textRect.width()));
    painter->restore();
}

bool DataGridDelegate::textCut(const QModelIndex& index) const
{
    QStyleOptionViewItem opt = view_->cellOption(index);
    initStyleOption(&opt, index);
    QStyle* style = view_->style();
    // The text area the style gives, less the icons' indent; the text counts as cut when it is
    // wider than that.
    int available = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view_).width();
    available -= grid_->model()->cellDecoration(index.row(), index.column()).textIndent;
    return QFontMetrics(opt.font).horizontalAdvance(opt.text) > available;
}

bool DataGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (tips_ && index.isValid() && textCut(index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
        return true;
    }
    QToolTip::hideText();
    // Tooltip events are always taken, so no tip from the model shows for text that fits.
    return true;
}

// --- DataGrid ----------------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent), model_(new GridModel(this)), view_(new DataGridView(this)), header_(new DataGridHeader(view_)),
      rowHeader_(new DataGridRowHeader(view_)), footer_(new DataGridFooter(this)),
      delegate_(new DataGridDelegate(this, view_))
{
    view_->setObjectName(QStringLiteral("view"));
    view_->setHorizontalHeader(header_);
    view_->setVerticalHeader(rowHeader_);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    // A whole row is selected at a time, one row only, and nothing is edited in place.
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSortingEnabled(false);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setTabKeyNavigation(false);
    // Whoever gives the grid the keyboard gives it to the table, where the keys are handled.
    setFocusProxy(view_);
    // The last column does not stretch; widths come from the layout or from applyWidths.
    header_->setStretchLastSection(false);
    // The footer stays hidden until setFooterVisible shows it.
    footer_->hide();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(view_);
    box->addWidget(footer_);

    connect(header_, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(header_, &DataGridHeader::filterEdited, this, [this](int column, const QString& text) {
        // An empty filter text clears the column's filter instead of filtering for empty cells.
        if (text.isEmpty())
            model_->clearFilter(model_->columnName(column));
        else
            model_->setFilter(column, text, filterRowMode_);
        emit filterTextChanged(column, text);
    });
    connect(view_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });

    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The current row is saved as a source row, because the reset may reorder or filter the
        // rows the view shows.
        savedSourceRow_ = model_->sourceRow(currentRow());
        // The generation tells a new load apart from a reset that only refilters.
        savedGeneration_ = model_->generation();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const bool reloaded = model_->generation() != savedGeneration_;
        if (reloaded) {
            // A new load rebuilds the columns; its window sets their layout again.
            layout_.clear();
            // -1 marks a width not yet taken from the view.
            baseWidths_.assign(model_->columnCount(), -1);
            lastLayoutWidth_ = -1;
        }
        header_->rebuildEditors(*model_);
        syncHidden();
        if (fitToWidth_)
            applyWidths();
        if (rowCount() > 0) {
            // After a refilter, the same source row is looked up again. If it is gone, or after a
            // new load, row 0 becomes current. Source row 17 still shown at view row 3 stays
            // current there.
            int row = reloaded || savedSourceRow_ < 0 ? -1 : model_->rowOfSource(savedSourceRow_);
            setCurrentRow(row < 0 ? 0 : row);
        } else {
            // With no rows only the marker is cleared, since setCurrentRow would return at once.
            rowHeader_->setCurrentRow(-1);
        }
        footer_->update();
    });
    connect(model_, &GridModel::columnsChanged, this, [this] {
        header_->rebuildEditors(*model_);
        syncHidden();
    });
    connect(model_, &GridModel::footerChanged, footer_, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        header_->positionEditors();
        footer_->update();
    });
    // Viewport resizes come through eventFilter, which refits the columns.
    view_->viewport()->installEventFilter(this);
    updateRowHeight();
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const
{
    return view_;
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        // A resize that leaves the width unchanged, such as a change of height alone, leaves the
        // columns as they are.
        if (layoutWidth() != lastLayoutWidth_) {
            // With layoutOnResize_, the named layout recomputes its fractions for the new width;
            // otherwise fit mode only spreads the widths again.
            if (layoutOnResize_ && !layout_.empty())
                applyLayout();
            else if (fitToWidth_)
                applyWidths();
        }
        footer_->update();
    }
    return QWidget::eventFilter(watched, event);
}

// --- layout --------------------------------------------------------------------------------------------------

int DataGrid::layoutWidth() const
{
    return view_->viewport()->width();
}

int DataGrid::defaultColumnWidth() const
{
    return header_->defaultSectionSize();
}

int DataGrid::columnWidth(int column) const
{
    return view_->columnWidth(column);
}

bool DataGrid::isColumnHidden(int column) const
{
    return view_->isColumnHidden(column);
}

void DataGrid::setColumnLayout(const ColumnLayout& layout)
{
    layout_ = layout;
    applyLayout();
}

void DataGrid::relayout()
{
    if (!layout_.empty())
        applyLayout();
    else if (fitToWidth_)
        applyWidths();
}

void DataGrid::setFitColumnsToWidth(bool on)
{
    fitToWidth_ = on;
    // The columns fill the width exactly; a scroll bar appearing for a rounding pixel would shrink it again.
    view_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (on)
        applyWidths();
}

void DataGrid::applyLayout()
{
    const int width = layoutWidth();
    // Columns added since the last layout start at -1, meaning not yet set.
    baseWidths_.resize(model_->columnCount(), -1);
    {
        // One columnsChanged for the whole layout instead of one per column.
        const QSignalBlocker block(model_);
        for (const auto& [name, columnWidth] : layout_) {
            const int c = model_->column(name);
            // Names the model does not have are skipped.
            if (c < 0)
                continue;
            // Hidden removes the column from view. Fraction turns a share of the viewport width
            // into pixels through layoutPixels. Pixels sets a fixed width. Shown keeps the column
            // at the default width, marked by 0.
            switch (columnWidth.kind) {
            case ColumnWidth::Kind::Hidden:
                model_->setColumnVisible(c, false);
                break;
            case ColumnWidth::Kind::Fraction:
                model_->setColumnVisible(c, true);
                baseWidths_[c] = layoutPixels(columnWidth.value, width);
                break;
            case ColumnWidth::Kind::Pixels:
                model_->setColumnVisible(c, true);
                baseWidths_[c] = int(columnWidth.value);
                break;
            case ColumnWidth::Kind::Shown:
                model_->setColumnVisible(c, true);
                baseWidths_[c] = 0;
                break;
            }
        }
    }
    // Emitted once, after the blocker has gone, so the grid syncs its hidden columns and editors a
    // single time.
    emit model_->columnsChanged();
    applyWidths();
    lastLayoutWidth_ = width;
}

void DataGrid::applyWidths()
{
    const int n = model_->columnCount();
    baseWidths_.resize(n, -1);
    if (!fitToWidth_) {
        for (int c = 0; c < n; ++c) {
            // Without fitting, only widths that have been set are applied: 0 gives the default
            // width, and -1 leaves the column's width as it is.
            if (baseWidths_[c] >= 0)
                view_->setColumnWidth(c, baseWidths_[c] > 0 ? baseWidths_[c] : defaultColumnWidth());
        }
        return;
    }
    const int width = layoutWidth();
    double total = 0;
    std::vector<double> weights(n, 0);
    for (int c = 0; c < n; ++c) {
        if (view_->isColumnHidden(c))
            continue;
        if (baseWidths_[c] < 0)
            baseWidths_[c] = view_->columnWidth(c);
        weights[c] = baseWidths_[c] > 0 ? baseWidths_[c] : defaultColumnWidth();
        total += weights[c];
    }
    // When every column is hidden there is nothing to spread.
    if (total <= 0)
        return;
    // Whole pixels that add up to the width: each column ends where its share of the running total ends.
    double running = 0;
    int placed = 0;
    for (int c = 0; c < n; ++c) {
        if (weights[c] <= 0)
            continue;
        running += weights[c];
        // Weights of 100, 100 and 100 over 400 pixels end at 133, 267 and 400. That gives widths
        // of 133, 134 and 133, which add up to 400.
        const int end = int(std::nearbyint(running / total * width));
        // Each column gets at least 1 pixel, so a tiny weight never hides it.
        view_->setColumnWidth(c, std::max(1, end - placed));
        placed = end;
    }
    lastLayoutWidth_ = width;
}

void DataGrid::syncHidden()
{
    // The model's visibility decides; the view changes only the columns where it differs.
    for (int c = 0; c < model_->columnCount(); ++c) {
        const bool hidden = !model_->isColumnVisible(c);
        if (view_->isColumnHidden(c) != hidden)
            view_->setColumnHidden(c, hidden);
    }
    header_->positionEditors();
    footer_->update();
}

// --- rows ----------------------------------------------------------------------------------------------------

int DataGrid::rowCount() const
{
    return model_->rowCount();
}

int DataGrid::currentRow() const
{
    const QModelIndex index = view_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

int DataGrid::currentColumn() const
{
    const QModelIndex index = view_->currentIndex();
    return index.isValid() ? index.column() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    const int n = rowCount();
    if (n == 0)
        return;
    // Out-of-range rows are clamped: -5 becomes 0, and 100 in a 40-row grid becomes 39.
    row = std::clamp(row, 0, n - 1);
    int column = currentColumn();
    // The current column is kept unless there is none or it is hidden. Then the first visible
    // column is used, or 0 if all are hidden.
    if (column < 0 || view_->isColumnHidden(column)) {
        column = 0;
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (!view_->isColumnHidden(c)) {
                column = c;
                break;
            }
        }
    }
    const QModelIndex index = model_->index(row, column);
    // Rows together with ClearAndSelect selects the whole row, matching the single-row selection.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

void DataGrid::incrementalSearch(const QString& text)
{
    int column = currentColumn();
    if (column < 0)
        return;
    // The typed prefix is dropped after a pause, or when the current column has changed.
    if (!searchClock_.isValid() || searchClock_.elapsed() > kSearchPauseMs || column != searchColumn_)
        searchText_.clear();
    searchClock_.restart();
    searchColumn_ = column;
    const QString candidate = searchText_ + text;
    const int row = model_->findPrefix(column, candidate);
    // A candidate with no matching row is not kept. After "ab", typing "x" with no row starting
    // "abx" leaves the search at "ab" and the row where it was.
    if (row >= 0) {
        searchText_ = candidate;
        setCurrentRow(row);
    }
}

// --- looks ---------------------------------------------------------------------------------------------------

void DataGrid::setFontPointSize(int size)
{
    QFont f = view_->font();
    f.setPointSize(size);
    view_->setFont(f);
    footer_->setFont(f);
    updateRowHeight();
    // The footer's size hint follows the font, so the layout is asked to read it again.
    footer_->updateGeometry();
}

int DataGrid::fontPointSize() const
{
    return view_->font().pointSize();
}

void DataGrid::setRowLines(int lines)
{
    // At least one line; more than one turns on word wrap so the text can fill the lines.
    rowLines_ = std::max(1, lines);
    view_->setWordWrap(rowLines_ > 1);
    updateRowHeight();
}

void DataGrid::updateRowHeight()
{
    // Each text line plus 4 pixels: two lines at a font height of 16 give 36.
    const int h = view_->fontMetrics().height() * rowLines_ + 4;
    // The minimum is lowered to h when h is smaller, so it never exceeds the new default.
    rowHeader_->setMinimumSectionSize(std::min(h, rowHeader_->minimumSectionSize()));
    rowHeader_->setDefaultSectionSize(h);
}

void DataGrid::setRowNumbers(bool on)
{
    model_->setRowNumbers(on);
}

void DataGrid::setIndicatorVisible(bool on)
{
    rowHeader_->setVisible(on);
}

void DataGrid::setHotTrack(bool on)
{
    view_->setHotTrack(on);
}

int DataGrid::hotRow() const
{
    return view_->hotRow();
}

void DataGrid::setEllipsisTips(bool on)
{
    // With tips off, texts are cut without an ellipsis.
    view_->setTextElideMode(on ? Qt::ElideRight : Qt::ElideNone);
    header_->setTextElideMode(on ? Qt::ElideRight : Qt::ElideNone);
    delegate_->setTips(on);
    header_->setTips(on);
}

bool DataGrid::isCellTextCut(int row, int column) const
{
    return delegate_->textCut(model_->index(row, column));
}

void DataGrid::setFooterVisible(bool on)
{
    footer_->setVisible(on);
}

bool DataGrid::isFooterVisible() const
{
    // isHidden rather than isVisible, so the answer holds before the grid itself is shown.
    return !footer_->isHidden();
}

void DataGrid::setFooterColor(const QColor& color)
{
    footer_->setTextColor(color);
}

QWidget* DataGrid::footer() const
{
    return footer_;
}

void DataGrid::setTableName(const QString& name)
{
    setAccessibleName(name);
    // The grid and its table both carry the name for screen readers.
    view_->setAccessibleName(name);
}

void DataGrid::setFilterRowVisible(bool on)
{
    // The editors are made first, so they exist when the row appears.
    header_->rebuildEditors(*model_);
    header_->setFilterRowVisible(on);
}

bool DataGrid::isFilterRowVisible() const
{
    return header_->filterRowVisible();
}

QLineEdit* DataGrid::filterEdit(int column) const
{
    return header_->editor(column);
}
