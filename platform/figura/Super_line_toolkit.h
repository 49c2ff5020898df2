// Super-line definitions as the program writes them in texts: "start, line, end", the ids of the three
// parts of the document's super-line definitions a line is made of.
#pragma once

#include <string>

class CSuperLineInfo;
class CZadIvoruDoc;

struct Super_line_parts {
    long start = 0;
    long line = 0;
    long end = 0;
};

class Super_line_toolkit {
public:
    // "3, -2, 5": three whole numbers, each after an optional minus, one separator token between them.
    // False, `parts` untouched, for any other text.
    static bool parse_parts(const std::string& text, Super_line_parts& parts);
    // The document whose super lines the calling thread draws: the one its kernel thread serves (its
    // script-machine record's thread, else the thread the kernel is calling in). Null when none.
    static CZadIvoruDoc* thread_document();
};

// Gives the line the parts, and marks which of them the document defines (a part it does not know is
// drawn plain, or not at all for an end). No document: no part is known.
void UpdateSuperLine(CSuperLineInfo& info, const Super_line_parts& parts, const CZadIvoruDoc* document);
