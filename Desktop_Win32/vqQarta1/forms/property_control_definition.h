// Control definitions made for a property: a page generated for one property gets a control of a kind
// that suits the property's values, placed at the start of the page and bound to the property of self.
#pragma once

#include "vqkernel/ui_storage.h"

#include <string>

class qType;

struct Property_control_choice {
    int kind = 1;            // the control factory's kind
    std::string source;      // what the control shows
    std::string destination; // what it writes, empty for none
    bool read_only = false;
};

// The kind for the type's member: a collection a grid (2), a reference a read-only box (1), a yes/no
// value a check box (3), a date a date box (15), any other value an edit box (1). False for members
// that get no control (operations, binary data, unknown members).
bool choose_property_control_kind(const qType& type, int memberNo, Property_control_choice& out);

// Appends the control of the type's member to the dialog: at (10, 10), 100 wide, 100 high for a
// collection and 20 otherwise, named after the property, its id the next free one; a read-only value
// becomes a static text. Null when the member gets no control.
CControlDef* add_property_control_definition(CDialogDef& dialog, const qType& type, int memberNo);
