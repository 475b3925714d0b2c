#pragma once

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <string_view>
#include <vector>

// Order lines handed to SQLite as a table, so that one statement reads them all:
//     SELECT code, quantity, summ FROM orderimport_lines(?1)
// with ?1 bound by RowsStatement::bindRows. A statement run once per line spends about a third of each insert
// opening and closing it.
namespace orderimport
{

struct LineRow {
    std::string_view code;
    int quantity = 0;
    double summ = 0;
};
using LineRows = std::vector<LineRow>;

// A statement over orderimport_lines, prepared on the raw handle (SQLiteCpp binds no pointers). Raises
// SQLite::Exception.
class RowsStatement
{
  public:
    RowsStatement(SQLite::Database& database, const char* sql);
    ~RowsStatement();
    RowsStatement(const RowsStatement&) = delete;
    RowsStatement& operator=(const RowsStatement&) = delete;

    // The rows stay the caller's and must outlive the statement's steps.
    void bindRows(const LineRows& rows);
    // Steps once: true while it gives a row.
    bool step();
    sqlite3_stmt* get() const { return statement_; }

  private:
    void check(int rc) const;
    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace orderimport
