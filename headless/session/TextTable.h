// Columns of text padded to line up, for the tool's tables.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace ffglhost {

// Stores the rows and leaves the layout to print(), which must see them all before it knows a
// column's width. The headings are just the first row.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> headings) { rows_.push_back(std::move(headings)); }

    void addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    void print(std::ostream& out, const std::string& indent = "  ") const {
        std::vector<std::size_t> widths;
        for (const auto& row : rows_) {
            // Rows may differ in length; the longest sets the number of columns.
            if (widths.size() < row.size()) widths.resize(row.size(), 0);
            for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
        }
        for (const auto& row : rows_) {
            std::string line = indent;
            for (std::size_t c = 0; c < row.size(); ++c) {
                line += row[c];
                // Pads to the column's width plus a gap of two: "ab" in a column of 5 gets 5
                // spaces.
                if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out << line << '\n';
        }
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace ffglhost
