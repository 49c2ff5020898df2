// Copies, cuts and pastes the selected shapes of a draw area through the clipboard, in the library's
// own format (text, one shape a line) and, where the clipboard takes it, as a picture of the selection.
// Pasted data may come from another process: it is read defensively and a malformed text pastes nothing.
#pragma once

#include "figura/CShape.h"

#include <string>
#include <string_view>
#include <vector>

class CDrawArea;
class qCollection;

class CEntityGraphicClipboadUtil {
public:
    // The clipboard format's registered name.
    static constexpr const char* format_name = "VQ Figura Shapes";
    // Limits on pasted data.
    static constexpr std::size_t max_text = 4u << 20;
    static constexpr std::size_t max_shapes = 10000;
    // Pasted shapes land this far from their source when it is still there.
    static constexpr long paste_offset = 10;

    explicit CEntityGraphicClipboadUtil(CDrawArea* pArea) noexcept : m_pArea(pArea) {}

    // Answers how many shapes went to the clipboard (0: nothing, or the clipboard was not to be had).
    int CopySelection();
    // Copies, then deletes the copied shapes that may be deleted.
    int CutSelection();
    // Adds the clipboard's shapes to the area's manager and selects them; answers how many. The
    // collection is where pasted kernel items would go; the library's own shapes need none.
    int Paste(qCollection* pCollection = nullptr);
    // Whether the clipboard holds shapes.
    static bool CanPaste();

    // The format itself, for the clipboard and for tests.
    static std::string Encode(const std::vector<Shape_clip_record>& records);
    // False for malformed text (nothing read).
    static bool Decode(std::string_view text, std::vector<Shape_clip_record>& records);

private:
    CDrawArea* m_pArea;
};
