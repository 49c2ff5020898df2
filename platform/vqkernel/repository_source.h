// The text form of repositories: types with their members and items with their values, written by
// hand and compiled into .qvr files at build time.
//
//   type 0x40400220 Activity [flags 0x100]
//     property Name text
//     collection Links of Link
//     operation Duration = self.End - self.Start
//     property Calendar item of Calendar
//     choices Calendar = system.allInstances("Calendar")
//     attributes Calendar 0x10
//     key NewStep 0x20000
//   end
//   item Activity 1 [in Project:1.Activities]
//     Name = "Excavation"
//     Start = date(2025-03-03 08:00)
//     Calendar = @Calendar:1
//     Links += Link:4
//   end
//
// Presentation blocks ("presentation" ... "end") are described in presentation/presentation_source.h,
// dialog blocks ("dialog" ... "end") and page lines in ui_storage.h; a control line that does not read
// fails the compilation here, though a stored one is only left out.
//
// "choices" names the collection a property's value is chosen from, "attributes" a property's attribute
// word (0x10: a choice of it may be empty) and "key" an operation's key in the type's table (0x20000:
// the operation that makes a new element where a collection of the type is chosen from). Each names a
// member defined above it.
//
// Value types: any, long, bool, text, number, currency, date, span, memory, item, value32, array.
// Literals: whole numbers (decimal or 0x), decimals (12.50), "text" (\" \\ \n escapes), true, false,
// null, date(YYYY-MM-DD[ HH:MM]), span(minutes), currency(12.34), @Type:instance.
#pragma once

#include <string>
#include <vector>

namespace kernel::repository {

struct Source {
    std::string name; // for error messages
    std::string text;
};

// Builds the types and items of the sources into the kernel under `origin` (types first, then items,
// then values, so the order of files and blocks does not matter). Answers false with "file:line:
// message" errors; nothing is left in the kernel then.
bool compile(const std::vector<Source>& sources, int origin, std::vector<std::string>& errors);

} // namespace kernel::repository
