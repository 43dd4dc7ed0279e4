// A table's rows as strings, for comparing whole tables in the tests and the fuzz harness.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/media/text_table.h"

namespace rztest {

using TextRows = std::vector<std::vector<std::string>>;

// Every row the table counts; a row that cannot be fetched is left out and turns *complete false.
inline TextRows text_table_rows(const qoTextTable& t, bool* complete) {
    TextRows out;
    *complete = true;
    int n = 0;
    if (!t.get_row_count(&n)) return out;
    for (int r = 0; r < n; r++) {
        const qoTextRow* row = nullptr;
        if (!t.get_row(&row, r) || !row) {
            *complete = false;
            continue;
        }
        std::vector<std::string> cells;
        for (int c = 0; c < row->count; c++)
            cells.emplace_back(row->cells[c]);
        out.push_back(std::move(cells));
    }
    return out;
}

} // namespace rztest
