/*
 * Presents a caller's LineRows vector to SQLite as the eponymous-only virtual table
 * orderimport_lines, with columns code, quantity and summ, so that one prepared statement can read
 * or join every line. RowsStatement prepares the SQL on the raw handle and registers the module
 * only when that first prepare fails. bindRows hands the vector over as a typed pointer.
 * rowsBestIndex routes that pointer through the hidden `rows` column's equality into rowsFilter,
 * and the cursor then walks the vector by index. The calls go in this order: construct, bindRows,
 * then step until it returns false. The vector must stay alive and unchanged throughout, since
 * codes reach SQLite without being copied.
 */
#include "app/shell/ImportRows.h"

#include <SQLiteCpp/Exception.h>

namespace orderimport
{

namespace
{

// The pointer type tag. sqlite3_value_pointer gives the pointer back only when it was bound under
// the same string, so bindRows and rowsFilter must both use this constant.
constexpr const char* kRowsPointer = "orderimport LineRows";

// `rows` stays null until rowsFilter sets it. `at` is the position in the vector and also the
// rowid.
struct RowsCursor : sqlite3_vtab_cursor {
    const LineRows* rows = nullptr;
    size_t at = 0;
};

int rowsConnect(sqlite3* handle, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    // The hidden `rows` column, index 3, is the table-valued function's argument:
    // orderimport_lines(?1) turns into the constraint rows = ?1. Indexes 0 to 2 match the cases in
    // rowsColumn.
    const int rc = sqlite3_declare_vtab(handle, "CREATE TABLE x(code TEXT, quantity INTEGER, summ REAL, rows HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    *table = new sqlite3_vtab{};
    return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab* table)
{
    delete table;
    return SQLITE_OK;
}

// Only a scan given its rows (the hidden column's value) is a plan.
int rowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // Only a usable equality on `rows` gives a plan. argvIndex 1 makes its value argv[0] in
        // rowsFilter. omit stops SQLite from checking it again; without it every row would fail,
        // because rowsColumn returns NULL for that column.
        if (c.iColumn == 3 && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1000;
            info->estimatedRows = 1000;
            return SQLITE_OK;
        }
    }
    // Rejecting each plan without the argument forces SQLite to choose the one that binds it.
    return SQLITE_CONSTRAINT;
}

int rowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new RowsCursor{};
    return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<RowsCursor*>(cursor);
    return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<RowsCursor*>(cursor);
    // If there is no argument, or the value was not bound under kRowsPointer, `rows` is null and
    // rowsEof ends the scan at once. An unbound ?1 therefore yields no rows.
    c->rows = argc == 1 ? static_cast<const LineRows*>(sqlite3_value_pointer(argv[0], kRowsPointer)) : nullptr;
    c->at = 0;
    return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor* cursor)
{
    ++static_cast<RowsCursor*>(cursor)->at;
    return SQLITE_OK;
}

int rowsEof(sqlite3_vtab_cursor* cursor)
{
    const auto* c = static_cast<RowsCursor*>(cursor);
    // An empty vector is at its end at once.
    return !c->rows || c->at >= c->rows->size();
}

int rowsColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    const auto* c = static_cast<RowsCursor*>(cursor);
    // SQLite only calls this while rowsEof is false, so `rows` is non-null and `at` is in range.
    const LineRow& row = (*c->rows)[c->at];
    switch (column) {
    case 0:
        // SQLITE_STATIC means SQLite does not copy the text, so the view's bytes must outlive the
        // statement's use of the value.
        sqlite3_result_text(context, row.code.data(), int(row.code.size()), SQLITE_STATIC);
        break;
    case 1:
        sqlite3_result_int(context, row.quantity);
        break;
    case 2:
        sqlite3_result_double(context, row.summ);
        break;
    default:
        sqlite3_result_null(context);
    }
    return SQLITE_OK;
}

int rowsRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(static_cast<RowsCursor*>(cursor)->at);
    return SQLITE_OK;
}

const sqlite3_module kRowsModule = {
    0,              // iVersion
    nullptr,        // xCreate: a table-valued function only, never created in the schema
    rowsConnect,    // xConnect
    rowsBestIndex,  // xBestIndex
    rowsDisconnect, // xDisconnect
    nullptr,        // xDestroy
    rowsOpen,       // xOpen
    rowsClose,      // xClose
    rowsFilter,     // xFilter
    rowsNext,       // xNext
    rowsEof,        // xEof
    rowsColumn,     // xColumn
    rowsRowid,      // xRowid
    nullptr,        // xUpdate
    nullptr,        // xBegin
    nullptr,        // xSync
    nullptr,        // xCommit
    nullptr,        // xRollback
    nullptr,        // xFindFunction
    nullptr,        // xRename
    nullptr,        // xSavepoint
    nullptr,        // xRelease
    nullptr,        // xRollbackTo
    nullptr,        // xShadowName
};

} // namespace

RowsStatement::RowsStatement(SQLite::Database& database, const char* sql) : handle_(database.getHandle())
{
    // The table is known to the connection from its first import on.
    if (sqlite3_prepare_v2(handle_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        // The first prepare fails while the connection does not know the module yet. After
        // registration the retry raises whatever error remains.
        check(sqlite3_create_module(handle_, "orderimport_lines", &kRowsModule, nullptr));
        check(sqlite3_prepare_v2(handle_, sql, -1, &statement_, nullptr));
    }
}

RowsStatement::~RowsStatement()
{
    // sqlite3_finalize on a null statement is a no-op, so a failed prepare needs no special case
    // here.
    sqlite3_finalize(statement_);
}

void RowsStatement::bindRows(const LineRows& rows)
{
    // A null destructor means SQLite never frees the vector. The const_cast exists only because
    // the API takes void*; the vector is only read.
    check(sqlite3_bind_pointer(statement_, 1, const_cast<LineRows*>(&rows), kRowsPointer, nullptr));
}

bool RowsStatement::step()
{
    const int rc = sqlite3_step(statement_);
    // Codes other than ROW and DONE throw with the connection's message. DONE makes step return
    // false.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        check(rc);
    return rc == SQLITE_ROW;
}

void RowsStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SQLite::Exception(handle_, rc);
}

} // namespace orderimport
