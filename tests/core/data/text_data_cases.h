#pragma once

// Data files of the text reader's tests, also the seeds of its fuzz target: well-formed files
// that all hold the same three points, and malformed ones with the message each must give.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace text_data_cases {

struct well_formed_t {
    const char* name;
    std::string text;
    std::string delimiter;
};

// Each holds q = 0.1, 0.2, 0.3, I = 10, 20.5, -3e-3 and dI = 1, 2, 0.25 in columns 0, 1, 2.
inline const well_formed_t well_formed[] = {
    {"blanks", "0.1 10 1\n0.2 20.5 2\n0.3 -3e-3 0.25\n", " "},
    {"runs of white space", "  0.1\t 10   1 \n0.2\t\t20.5\v2\n0.3 -0.003 .25", ""},
    {"commas", "0.1,10,1\n0.2, 20.5 ,2\n0.3,,-3e-3,0.25\n", ","},
    {"tabs", "0.1\t10\t1\n0.2\t20.5\t2\n0.3\t-3e-3\t0.25\n", "\t"},
    {"comments and blank lines", "# q I dI\n\n0.1 10 1\n#0 0 0\n0.2 20.5 2\n\n0.3 -3e-3 0.25\n\n\n", " "},
    {"windows line ends", "# q I dI\r\n0.1 10 1\r\n\r\n0.2 20.5 2\r\n0.3 -3e-3 0.25\r\n", " "},
    {"windows line ends with commas", "0.1,10,1\r\n0.2,20.5,2\r\n0.3,-3e-3,0.25\r\n", ","},
    {"carriage returns alone", "# q I dI\r0.1 10 1\r\r0.2 20.5 2\r0.3 -3e-3 0.25\r", " "},
    {"carriage returns alone with commas", "0.1,10,1\r0.2,20.5,2\r0.3,-3e-3,0.25", ","},
    {"every line end at once", "0.1 10 1\r\n\r0.2 20.5 2\n\r\n0.3 -3e-3 0.25\r", " "},
    {"a two-letter separator", "0.1::10::1\n0.2::20.5::2\n0.3::-3e-3::0.25", "::"},
    {"trailing text after numbers", "0.1abc 10 1\n0.2 20.5 2\n0.3 -3e-3 0.25cm\n", " "},
};

struct malformed_t {
    std::string text;
    std::string delimiter;
    std::vector<int> coords;
    int errors;
    std::string message;
};

// Read with "#" comments and the intensity in column 1, as from "/data/f.txt".
inline const malformed_t malformed[] = {
    {"1 2 3\n4 5 6 7\n", " ", {0}, 2, "Inconsistent number of columns: row 0 has 3 columns, but row 1 has 4"},
    {"# c\n1 2 3\n\n1 2\n", " ", {0}, -1, "Inconsistent number of columns: row 0 has 3 columns, but row 1 has 2"},
    {"1 2 3\n4 5 6\nx 8 9\n", " ", {0}, 2, "Parse error at line 3, column 0: invalid stod argument"},
    {"1 2 3\n4 . 6\n", " ", {0}, 2, "Parse error at line 2, column 1: invalid stod argument"},
    {"1 2 1e999\n", " ", {0}, 2, "Parse error at line 1, column 2: stod argument out of range"},
    {"1 -1e999 3\n", " ", {0}, 2, "Parse error at line 1, column 1: stod argument out of range"},
    {"1, 0x1p2000, 3\n", ",", {0}, 2, "Parse error at line 1, column 1: stod argument out of range"},
    {"1 2 3\r4 5 6\rx 8 9\r", " ", {0}, 2, "Parse error at line 3, column 0: invalid stod argument"},
    {"1,2,3\n   \n", ",", {0}, 2, "Parse error at line 2, column 0: invalid stod argument"},
    {" #1 2 3\n", " ", {0}, 2, "Parse error at line 1, column 0: invalid stod argument"},
    {"1 2 3\n", " ", {0, 5}, 2, "Coord column index 5 out of range at line 1 (row has 3 columns)."},
    {"\n1 2 3\n", " ", {-1}, 2, "Coord column index -1 out of range at line 2 (row has 3 columns)."},
    // Thirteen coordinates of the three numbers read, one more than four for each: refused at the
    // row, before the rows of other widths after it.
    {"# c\n1 2 3\n1 2\n",
     " ",
     {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0},
     2,
     "Coord Columns lists 13 column indices, more than 4 coordinates for each of the 3 numbers read up to line 2."},
    {"1 2 3\n1\n", " ", {0}, -1, "Intensity column index 1 out of range at line 2 (row has 1 columns)."},
    {"1 2\n", " ", {0}, 2, "Errors column index 2 out of range at line 1 (row has 2 columns)."},
    {"1 2 3\n4 5 6 7\n8 9\n", " ", {0}, 3, "Errors column index 3 out of range at line 1 (row has 3 columns)."},
    {"# only\n\n#comments\n", " ", {0}, 2, "No data found in file: /data/f.txt"},
    {"", " ", {0}, 2, "No data found in file: /data/f.txt"},
};

// A reader's source that hands out `text` at most `piece` bytes at a time.
inline auto in_pieces(std::string_view text, std::size_t piece) {
    return [text, piece, offset = std::size_t{0}](char* into, std::size_t room) mutable {
        const std::size_t count = std::min({room, piece, text.size() - offset});
        std::memcpy(into, text.data() + offset, count);
        offset += count;
        return count;
    };
}

}  // namespace text_data_cases
