#pragma once

// The bare way to hold the rows of a statement in memory, for the references of the benchmarks whose road ends in
// a loaded grid: each cell read as SQLite stores it (no conversion to text), kept per column in plain arrays (the
// texts' bytes one after the other with their ends, the numbers as numbers), no more.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench
{

class BareRows
{
  public:
    // Reads every row of `sql`; the number of rows, -1 when the statement fails.
    int read(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return -1;
        const int n = sqlite3_column_count(stmt);
        columns_.assign(size_t(n), Column());
        int rows = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                Column& column = columns_[size_t(c)];
                sqlite3_value* value = sqlite3_column_value(stmt, c);
                const int type = sqlite3_value_type(value);
                column.types.push_back(uint8_t(type));
                switch (type) {
                case SQLITE_INTEGER:
                    column.numbers.push_back(double(sqlite3_value_int64(value)));
                    break;
                case SQLITE_FLOAT:
                    column.numbers.push_back(sqlite3_value_double(value));
                    break;
                case SQLITE_TEXT: {
                    const unsigned char* text = sqlite3_value_text(value);
                    column.texts.append(reinterpret_cast<const char*>(text), size_t(sqlite3_value_bytes(value)));
                    break;
                }
                default:
                    break;
                }
                column.ends.push_back(uint32_t(column.texts.size()));
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? rows : -1;
    }

  private:
    struct Column {
        std::vector<uint8_t> types;
        std::vector<double> numbers;
        std::string texts;
        std::vector<uint32_t> ends;
    };
    std::vector<Column> columns_;
};

} // namespace bench
