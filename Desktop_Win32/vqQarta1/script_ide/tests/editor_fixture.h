// An editor with a syntax viewer on a window glue that measures with a memory device context, and an
// undo history under one name.
#pragma once

#include "script_ide/Ascii_editor.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/edit_workspace.h"

#include <memory>
#include <string>

namespace edtest {

class Glue : public CTextEditMsgInterface {
public:
    void GetClientRect(RECT* rc) override { *rc = client; }
    void Invalidate(bool) override { ++invalidations; }
    RECT client{0, 0, 400, 200};
    int invalidations = 0;
};

template <class Editor = Ascii_editor> struct Basic_rig {
    explicit Basic_rig(const char* text = "") {
        viewer.SetEditor(&ed);
        ed.set_viewer(&viewer);
        viewer.SetMsgInterface(&glue);
        viewer.SetMargins(0, 0, 0, 0);
        viewer.SetDrawBorder(false);
        ed.set_edit_workspace(ws);
        load(text);
    }
    void load(const char* text) { ed.load_text(text, {}, "", "Module1", false, true, true); }
    std::string text() const { return ed.get_text().str(); }
    // Width of a text in the viewer's font.
    int width(const std::string& s) {
        return viewer.GetTextWidth(nullptr, s.c_str(), static_cast<int>(s.size()));
    }
    void key(UINT vk, int mods = 0) { viewer.OnKeyDown(nullptr, vk, 1, 0, mods); }
    void type(const std::string& s) {
        for (char c : s)
            ed.on_char(nullptr, static_cast<unsigned char>(c), 1, 0);
    }

    std::shared_ptr<CEditWorkspace> ws = std::make_shared<CEditWorkspace>();
    Glue glue;
    CEditSyntaxViewer viewer;
    Editor ed;
};
using Rig = Basic_rig<>;

} // namespace edtest
