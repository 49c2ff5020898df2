#include "shell/product_texts.h"

#include "mfc/afx_resource.h"

#include <cstdlib>
#include <cstring>

vq_string g_main_title_prefix;

namespace {
constexpr const char* kProductTitle = "Vorel 11.1 MR2";
constexpr UINT kTitleString = 7;
} // namespace

vq_string get_product_info_text(int kind) {
    switch (kind) {
    case 3:
        return vq_string(kProductTitle);
    case 4:
        return vq_string("Mirelon");
    case 5:
        return vq_string("Velquist");
    case 6:
        return vq_string("Copyright (C) 1996-2022 Mirelon. All rights reserved.");
    case 9:
        return vq_string("20220210");
    default:
        // The version text (2) and kind 7 are empty in this edition.
        return vq_string();
    }
}

char* get_product_title() {
    return ::strdup(kProductTitle);
}

vq_string get_main_title_prefix(void*) {
    CString title;
    AfxLoadString(kTitleString, title);
    return vq_string((title.str() + " ").c_str());
}
