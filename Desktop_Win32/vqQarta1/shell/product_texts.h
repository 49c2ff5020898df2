// The product's own texts: title, version, maker and build date, as the about box, the window title and
// the scripts show them.
#pragma once

#include "vqcore/vq_string.h"

// The text of one kind: 2 version, 3 product title, 4 maker, 5 maker's earlier name, 6 legal notice,
// 7 (empty), 9 build date (eight digits, year-month-day). Any other kind gives an empty text.
vq_string get_product_info_text(int kind);

// A copy of the product title allocated with malloc; the caller owns it (the application keeps it as
// its name and frees it with its other names).
char* get_product_title();

// The product title of the string table followed by one blank: the start of the main window's title.
vq_string get_main_title_prefix(void* application = nullptr);

// Built by the main frame the first time it makes its title; empty until then.
extern vq_string g_main_title_prefix;
