// The record conditions of a data-sheet row, shared by the formula rows, the inter-table values and
// the inter-part update: each condition cell from the third on gets its variable's value filled
// in, and the cells are joined ("&&") into the cumulative conditions that the sheet is searched
// with, from the longest down.
#pragma once

#include "ortzshare/sheet.h"
#include "qx/core_types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ortz::engine {

// A row's cells and its conditions as the data sheets hold them.
constexpr std::size_t kConditionCellMax = 249; // a present cell, and a filled-in condition cell
constexpr std::size_t kConditionMax = 511;     // the cumulative condition
constexpr std::size_t kConditionMaxCells = 10; // present cells read of a row
constexpr std::size_t kMaxConditions = 10;     // cumulative conditions remembered

// The present cells of a row, in column order, at most kConditionMaxCells, each cut to
// kConditionCellMax.
std::vector<std::string> condition_row_cells(const sheet_table* sheet, int row);

// How the callers differ in reading a condition's variable.
struct ConditionRules {
    // List names are compared with their leading "#" removed, and a variable written as a single
    // name token is looked up and evaluated by its bare name (else names compare exactly).
    bool bare_names = false;
    // A variable locked in the work part marks the row as not to be applied.
    bool mark_locked = false;
    // A variable that is not in the lists takes the value stored for it in the work part's
    // user object first.
    bool stored_values = false;
    // A value of the text field type is not evaluated as a formula.
    bool keep_text_values = false;
    // Conditions longer than kConditionMax refuse the row (else the shorter ones are searched).
    bool refuse_overflow = false;
};

struct Conditions {
    std::vector<std::string> remembered; // cumulative conditions, at most kMaxConditions
    std::vector<std::string> cells;      // the condition cells with their values filled in
    bool locked = false;                 // a variable is locked in the work part (mark_locked)
    bool refused = false; // a value holds the joiner "&&" (it would change which record is chosen),
                          // or the conditions ran past their limit (refuse_overflow)
};

// The conditions of cells 3 and on from the current lists (names and values paired by index).
Conditions build_conditions(const std::vector<std::string>& cells, tag_t work,
                            const std::vector<std::string>& names, const std::vector<std::string>& values,
                            const ConditionRules& rules);

// The value of a variable that is not in the lists: its node tokens replaced, evaluated through the
// temporary expression "QZP_QZP" of the work part (made only when the part has none of that name,
// and removed again in every case), else as an expression of the work part; the text itself when
// neither evaluates.
std::string evaluate_condition_variable(tag_t work, const std::string& variable);

} // namespace ortz::engine
