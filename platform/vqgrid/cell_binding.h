// How bound cells read and write kernel items: expressions evaluated with `self` as the row's item,
// and edits written through a destination statement that reads the user's value from the script
// variable UserInput (the value is bound, never put into the statement's text).
#pragma once

#include "vqcore/variant.h"

#include <string>
#include <vector>

class qItem;

namespace vqgrid {

// The value of `expression` on `self`; empty on a script error (the message in `error`).
variant evaluate_on(qItem* self, const std::string& expression, std::string* error = nullptr);
// The elements of a collection `expression` gives on `self` (items as item variants); a value that is
// no collection gives a list of that one value, nothing or an error an empty list.
std::vector<variant> evaluate_list(qItem* self, const std::string& expression, std::string* error = nullptr);
// Runs `statement` on `self` with UserInput holding `input`; false on a script error.
bool write_with_user_input(qItem* self, const std::string& statement, const variant& input,
                           std::string* error = nullptr);
// Runs `text` on `self` in the script machine's mode `mode` (VM_EXECUTE, VM_EVALUATE and their
// option bits) with UserInput holding `input`; the value it gives goes to `result` when set. False on a
// script error.
bool run_with_user_input(qItem* self, const std::string& text, int mode, const variant& input,
                         variant* result, std::string* error = nullptr);
// The destination statement of a value expression that names a member ("self.Name", "Name",
// "self.Calendar.Name"): the expression assigned from UserInput. Empty for anything else, which leaves
// the cell without a destination.
std::string default_destination(const std::string& expression);

// Which value a display format takes: 'd' a whole number ("%5d"), 'f' a decimal ("%.2f", "%e", "%g"),
// 0 a format that is not exactly one such conversion (it is then not used).
char number_conversion(const std::string& format);
// How a bound cell shows a value: an item as its display text, a number through `format` when that is
// one plain number conversion, anything else as the value's text.
std::string format_value(const variant& value, const std::string& format);

} // namespace vqgrid
