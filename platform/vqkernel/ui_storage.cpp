#include "vqkernel/ui_storage.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/sensors.h"
#include "vqkernel/source_words.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>

namespace kernel::ui_source {

namespace {

struct Ui_error {
    std::string text;
};

[[noreturn]] void fail(const std::string& message) {
    throw Ui_error{message};
}

// A word of a line: quoted text comes unescaped, with `quoted` set.
struct Word {
    std::string text;
    bool quoted = false;
};

std::vector<Word> split(const std::string& s) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!kernel::source_words::at_word(s, i))
            break;
        Word w;
        if (s[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                const char c = s[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i >= s.size())
                        break;
                    const char e = s[i++];
                    w.text += e == 'n' ? '\n' : e;
                } else {
                    w.text += c;
                }
            }
            if (!closed)
                fail("unterminated text");
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t')
                w.text += s[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

long long number(const Word& w, const char* what, long long lo, long long hi) {
    if (w.quoted)
        fail(std::string(what) + " must be a number, not text");
    const std::string& s = w.text;
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const bool hex = s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X');
    const char* first = s.data() + start + (hex ? 2 : 0);
    unsigned long long v = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), v, hex ? 16 : 10);
    if (s.size() <= start || r.ec != std::errc() || r.ptr != s.data() + s.size())
        fail(std::string("bad ") + what + " '" + s + "'");
    if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        fail(std::string(what) + " out of range '" + s + "'");
    const long long value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (value < lo || value > hi)
        fail(std::string(what) + " out of range '" + s + "' (" + std::to_string(lo) + " to " +
             std::to_string(hi) + ")");
    return value;
}

// Reads words[i + 1] for a keyword, advancing i.
const Word& next(const std::vector<Word>& words, std::size_t& i, const char* keyword) {
    if (i + 1 >= words.size())
        fail(std::string("'") + keyword + "' needs a value");
    return words[++i];
}

const std::string& text_of(const Word& w, const char* keyword) {
    if (!w.quoted)
        fail(std::string("'") + keyword + "' needs a quoted text");
    return w.text;
}

void read_control(const std::vector<Word>& w, CControlDef& c,
                  const std::map<std::int32_t, std::shared_ptr<const CGridTypeDef>>& grid_types) {
    // control <kind> <id> ["text"] at x y w h {key value}
    if (w.size() < 3)
        fail("control <kind> <id> [\"text\"] at <x> <y> <width> <height> ...");
    const int kind = kind_from_name(w[1].text);
    if (w[1].quoted || kind == -2)
        fail("unknown control kind '" + w[1].text + "'");
    c.kind = static_cast<std::int16_t>(kind);
    c.id = static_cast<std::int32_t>(number(w[2], "control id", 1, 0x7FFFFFFF));
    std::size_t i = 3;
    if (i < w.size() && w[i].quoted)
        c.text = w[i++].text;
    bool placed = false;
    for (; i < w.size(); ++i) {
        const std::string& key = w[i].text;
        if (w[i].quoted)
            fail("keyword expected, found text \"" + key + "\"");
        if (key == "at") {
            if (i + 4 >= w.size())
                fail("'at' needs <x> <y> <width> <height>");
            c.x = static_cast<std::uint16_t>(number(w[++i], "x", 0, 32767));
            c.y = static_cast<std::uint16_t>(number(w[++i], "y", 0, 32767));
            c.width = static_cast<std::uint16_t>(number(w[++i], "width", 0, 32767));
            c.height = static_cast<std::uint16_t>(number(w[++i], "height", 0, 32767));
            placed = true;
        } else if (key == "data") {
            c.data_expression = text_of(next(w, i, "data"), "data");
        } else if (key == "action") {
            c.action_code = text_of(next(w, i, "action"), "action");
        } else if (key == "state") {
            c.state_expression = text_of(next(w, i, "state"), "state");
        } else if (key == "pp") {
            c.presentation = text_of(next(w, i, "pp"), "pp");
        } else if (key == "name") {
            c.name = text_of(next(w, i, "name"), "name");
        } else if (key == "style") {
            c.style = static_cast<std::uint32_t>(number(next(w, i, "style"), "style", 0, 0xFFFFFFFFll));
        } else if (key == "parent") {
            c.parent_id = static_cast<std::int32_t>(number(next(w, i, "parent"), "parent", 0, 0x7FFFFFFF));
        } else if (key == "link") {
            c.link_target = static_cast<std::int32_t>(number(next(w, i, "link"), "link", 0, 0x7FFFFFFF));
        } else if (key == "editor") {
            c.editor_options =
                static_cast<std::uint16_t>(number(next(w, i, "editor"), "editor options", 0, 0xFFFF));
            c.editor_options_ex =
                static_cast<std::uint32_t>(number(next(w, i, "editor"), "editor options", 0, 0xFFFFFFFFll));
        } else if (key == "buttoninfo") {
            // buttoninfo <kind> <icon> <layout> <face> <command> <flags> ["target" ["drop-down"]]
            if (i + 6 >= w.size())
                fail("'buttoninfo' needs <kind> <icon> <layout> <face> <command> <flags>");
            static constexpr const char* names[6] = {"button kind", "button icon",    "button layout",
                                                     "button face", "button command", "button flags"};
            for (int k = 0; k < 6; ++k)
                c.button_info[k] =
                    static_cast<std::int32_t>(number(w[++i], names[k], -0x7FFFFFFF, 0xFFFFFFFFll));
            if (i + 1 < w.size() && w[i + 1].quoted)
                c.button_target = w[++i].text;
            if (i + 1 < w.size() && w[i + 1].quoted)
                c.button_drop_down = w[++i].text;
            c.has_button_info = true;
        } else if (key == "font") {
            // font <style> <colour> <height> "face"
            if (i + 4 >= w.size())
                fail("'font' needs <style> <colour> <height> \"face\"");
            auto font = std::make_shared<Font_spec>();
            font->style = static_cast<std::uint32_t>(number(w[++i], "font style", 0, 0xF));
            font->colour = static_cast<std::uint32_t>(number(w[++i], "font colour", 0, 0xFFFFFF));
            font->height = static_cast<std::uint8_t>(number(w[++i], "font height", 1, 255));
            font->face = text_of(w[++i], "font");
            c.font = std::move(font);
        } else if (key == "datatype") {
            c.data_type =
                static_cast<std::uint32_t>(number(next(w, i, "datatype"), "datatype", 0, 0xFFFFFFFFll));
        } else if (key == "number") {
            c.presentation_number =
                static_cast<std::int32_t>(number(next(w, i, "number"), "number", -0x7FFFFFFF, 0x7FFFFFFF));
        } else if (key == "gridtype") {
            c.grid_type_id =
                static_cast<std::int32_t>(number(next(w, i, "gridtype"), "gridtype", 0, 0x7FFFFFFF));
            const auto it = grid_types.find(c.grid_type_id);
            if (it != grid_types.end())
                c.grid_type = it->second;
        } else if (key == "anchor") {
            if (i + 4 >= w.size())
                fail("'anchor' needs <edge> <offset> <percent> <reference>");
            const std::string& edge = w[++i].text;
            CControlAnchor* a = edge == "left"     ? &c.left
                                : edge == "right"  ? &c.right
                                : edge == "top"    ? &c.top
                                : edge == "bottom" ? &c.bottom
                                                   : nullptr;
            if (a == nullptr)
                fail("anchor edge must be left, right, top or bottom, not '" + edge + "'");
            a->offset = static_cast<std::int16_t>(number(w[++i], "anchor offset", -32768, 32767));
            a->percent = static_cast<std::int16_t>(number(w[++i], "anchor percent", 0, 100));
            a->reference = static_cast<std::int32_t>(number(w[++i], "anchor reference", 0, 0x7FFFFFFF));
            a->set = true;
        } else {
            fail("unknown keyword '" + key + "'");
        }
    }
    if (!placed)
        fail("control " + std::to_string(c.id) + " has no 'at <x> <y> <width> <height>'");
}

void read_head(const std::vector<Word>& w, CDialogDef& d) {
    if (w.size() < 3 || w[0].text != "dialog" || !w[2].quoted)
        fail("dialog <id> \"<name>\" [type <Type>] [size <w> <h>] [design <w> <h>] [arrange] [const <h>] "
             "[min <w> <h>] [context <n>] [icon <id>]");
    d.id = static_cast<std::int32_t>(number(w[1], "dialog id", 1, 0x7FFFFFFF));
    d.name = w[2].text;
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::string& key = w[i].text;
        if (key == "type") {
            d.entity_type = next(w, i, "type").text;
        } else if (key == "size" || key == "design") {
            if (i + 2 >= w.size())
                fail("'" + key + "' needs <width> <height>");
            const int width = static_cast<int>(number(w[++i], "width", 0, 32767));
            const int height = static_cast<int>(number(w[++i], "height", 0, 32767));
            (key == "size" ? d.width : d.design_width) = width;
            (key == "size" ? d.height : d.design_height) = height;
        } else if (key == "min") {
            if (i + 2 >= w.size())
                fail("'min' needs <width> <height>");
            d.min_width = static_cast<int>(number(w[++i], "width", 0, 32767));
            d.min_height = static_cast<int>(number(w[++i], "height", 0, 32767));
        } else if (key == "arrange") {
            d.arrange = true;
        } else if (key == "context") {
            d.context_number =
                static_cast<std::int32_t>(number(next(w, i, "context"), "context", -0x7FFFFFFF, 0x7FFFFFFF));
        } else if (key == "const") {
            d.const_area_height = static_cast<std::uint16_t>(number(next(w, i, "const"), "const", 0, 32767));
        } else if (key == "icon") {
            d.icon_id = static_cast<std::int32_t>(number(next(w, i, "icon"), "icon", 0, 0x7FFFFFFF));
        } else {
            fail("unknown dialog keyword '" + key + "'");
        }
    }
}

} // namespace

int kind_from_name(const std::string& word) {
    static const std::map<std::string, int> kinds{
        {"static", 0},       {"edit", 1},          {"grid", 2},          {"check", 3},
        {"radio", 4},        {"button", 5},        {"combo", 6},         {"frame", 7},
        {"xygrid", 8},       {"datecombo", 15},    {"palette", 17},      {"vsplit", 20},
        {"hsplit", 21},      {"texteditor", 40},   {"colorcontrol", 43}, {"colorcombo", 44},
        {"iconset", 45},     {"spin", 52},         {"picture", 53},      {"fontsample", 54},
        {"sheetview", 62},   {"datagrid", 100},    {"stringcombo", 101}, {"itemcombo", 102},
        {"entitygrid", 103}, {"spreadsheet", 104}, {"toolbar", 300},     {"zoomer", 42},
        {"drawing", 50},     {"tldrawing", 51},    {"reporteditor", 55}, {"timeaxis", 60},
        {"reportpreview", 10},
    };
    if (const auto it = kinds.find(word); it != kinds.end())
        return it->second;
    int v = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (!word.empty() && r.ec == std::errc() && r.ptr == word.data() + word.size() && v >= -1 && v <= 32767)
        return v;
    return -2;
}

bool parse_dialog(const std::vector<std::string>& lines, int first_line, CDialogDef& out,
                  std::vector<std::string>& errors) {
    out = CDialogDef{};
    const auto where = [&](std::size_t i) {
        return "line " + std::to_string(first_line + static_cast<int>(i));
    };
    if (lines.empty()) {
        errors.push_back(where(0) + ": empty dialog");
        return false;
    }
    try {
        read_head(split(lines[0]), out);
    } catch (const Ui_error& e) {
        errors.push_back(where(0) + ": " + e.text);
        return false;
    }
    std::map<std::int32_t, std::shared_ptr<const CGridTypeDef>> grid_types;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        try {
            const std::vector<Word> w = split(lines[n]);
            if (w.empty())
                continue;
            if (w[0].text == "page" && !w[0].quoted) {
                if (w.size() != 2 || !w[1].quoted)
                    fail("page \"<page properties>\"");
                out.page_code += w[1].text;
                out.page_code += '\n';
            } else if (w[0].text == "gridtype" && !w[0].quoted) {
                // gridtype <id> [flags <n>] [context <n>] [uiserver] [server]
                if (w.size() < 2)
                    fail("gridtype <id> [flags <n>] [context <n>] [uiserver] [server]");
                auto def = std::make_shared<CGridTypeDef>();
                def->id = static_cast<std::int32_t>(number(w[1], "grid type id", 1, 0x7FFFFFFF));
                for (std::size_t i = 2; i < w.size(); ++i) {
                    if (w[i].text == "flags")
                        def->grid_flags =
                            static_cast<std::uint32_t>(number(next(w, i, "flags"), "flags", 0, 0xFFFFFFFFll));
                    else if (w[i].text == "context")
                        def->context = static_cast<std::int32_t>(
                            number(next(w, i, "context"), "context", -0x80000000ll, 0x7FFFFFFF));
                    else if (w[i].text == "uiserver")
                        def->works_with_ui_server = true;
                    else if (w[i].text == "server")
                        def->server_mode = true;
                    else
                        fail("unknown grid type keyword '" + w[i].text + "'");
                }
                grid_types[def->id] = std::move(def);
            } else if (w[0].text == "control" && !w[0].quoted) {
                CControlDef c;
                c.source_line = first_line + static_cast<int>(n);
                read_control(w, c, grid_types);
                out.controls.push_back(std::move(c));
            } else {
                fail("'control', 'page' or 'gridtype' expected, found '" + w[0].text + "'");
            }
        } catch (const Ui_error& e) {
            out.errors.push_back(where(n) + ": " + e.text);
        }
    }
    for (const std::string& e : out.errors)
        errors.push_back(e);
    return true;
}

bool parse_page(const std::string& line, CPageTemplate& out, std::string& error) {
    out = CPageTemplate{};
    try {
        const std::vector<Word> w = split(line);
        if (w.size() < 4 || w[0].text != "page" || !w[1].quoted || w[2].text != "dialog")
            fail("page \"<name>\" dialog <id> [for <Type>] [order <n>] [maximize]");
        out.name = w[1].text;
        out.dialog_id = static_cast<std::int32_t>(number(w[3], "dialog id", 1, 0x7FFFFFFF));
        for (std::size_t i = 4; i < w.size(); ++i) {
            if (w[i].text == "for")
                out.type_name = next(w, i, "for").text;
            else if (w[i].text == "order")
                out.order = static_cast<int>(number(next(w, i, "order"), "order", -32768, 32767));
            else if (w[i].text == "maximize")
                out.maximize = true;
            else
                fail("unknown page keyword '" + w[i].text + "'");
        }
    } catch (const Ui_error& e) {
        error = e.text;
        return false;
    }
    return true;
}

bool parse_page_server(const std::string& line, CPageServerTemplate& out, std::string& error) {
    out = CPageServerTemplate{};
    try {
        const std::vector<Word> w = split(line);
        if (w.size() < 5 || w[0].text != "pages" || w[1].text != "of" || !w[2].quoted || w[3].text != "for")
            fail("pages of \"<server expression>\" for <Type> [order <n>] [visible \"<expression>\"] "
                 "[caption \"<expression>\"] [asis] [disabled]");
        out.server_expression = w[2].text;
        if (out.server_expression.empty())
            fail("the server expression is empty");
        out.type_name = w[4].text;
        const auto quoted = [&](std::size_t& i, const char* what) {
            const Word& v = next(w, i, what);
            if (!v.quoted)
                fail(std::string(what) + " takes a quoted expression");
            return v.text;
        };
        for (std::size_t i = 5; i < w.size(); ++i) {
            if (w[i].text == "order")
                out.order = static_cast<int>(number(next(w, i, "order"), "order", -32768, 32767));
            else if (w[i].text == "visible")
                out.visibility_expression = quoted(i, "visible");
            else if (w[i].text == "caption")
                out.caption_expression = quoted(i, "caption");
            else if (w[i].text == "asis")
                out.item_as_is = true;
            else if (w[i].text == "disabled")
                out.enabled = false;
            else
                fail("unknown pages keyword '" + w[i].text + "'");
        }
    } catch (const Ui_error& e) {
        error = e.text;
        return false;
    }
    return true;
}

} // namespace kernel::ui_source

CUIStorage& CUIStorage::instance() {
    static CUIStorage storage;
    return storage;
}

void CUIStorage::Reset() {
    m_generation = ~0ull;
    m_dialogs.clear();
    m_pages.clear();
    m_servers.clear();
}

namespace {

// The model as the storage last read it: its items' changes and their making and removal. The same
// model reads the same templates again, and they are not parsed again.
struct Read_model {
    const CUIStorage* storage = nullptr;
    std::uint64_t changes = 0, structure = 0;
};
Read_model g_read_model;

Read_model model_now(const CUIStorage* storage) {
    return Read_model{storage, kernel::current_change_stamp(), kernel::current_structure_stamp()};
}

std::string text_property(qItem* item, const char* name) {
    variant v;
    if (!item->GetProperty(nullptr, name, v) || v.IsEmpty())
        return {};
    return v.ToString().str();
}

long long_property(qItem* item, const char* name) {
    variant v;
    if (!item->GetProperty(nullptr, name, v) || v.IsEmpty())
        return 0;
    return v.ToLong();
}

std::vector<qItem*> items_of(std::uint32_t code) {
    std::vector<qItem*> out;
    qType* type = qEngine_resources::instance().get_qtype(code);
    if (type == nullptr)
        return out;
    qCollection* all = type->GetQAllItemCollection();
    if (all == nullptr)
        return out;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item != nullptr)
            out.push_back(item);
    return out;
}

std::vector<qItem*> items_of(const char* type_name) {
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(type_name));
    return type != nullptr ? items_of(type->get_type_code()) : std::vector<qItem*>{};
}

} // namespace

bool kernel::ui_source::dialog_from_template(qItem* page_template, CDialogDef& out) {
    const std::string name = text_property(page_template, "PageTemplateName");
    const auto id = static_cast<std::int32_t>(long_property(page_template, "Id"));
    if (name.empty() || id == 0)
        return false;
    out = CDialogDef{};
    out.id = id;
    out.name = name;
    out.arrange = long_property(page_template, "DynamicArrange") != 0;
    out.entity_type = text_property(page_template, "ItemType");
    out.width = out.design_width = template_design_width;
    out.height = out.design_height = template_design_height;
    qCollection* controls = page_template->get_collection("Controls");
    const int count = controls != nullptr ? controls->GetElementsNo() : 0;
    constexpr int margin = 8, default_width = 200, default_height = 22;
    int y = margin;
    for (int i = 0; i < count; ++i) {
        qItem* element = controls->GetAt(i);
        if (element == nullptr)
            continue;
        CControlDef c;
        c.id = i + 1;
        c.kind = static_cast<std::int16_t>(long_property(element, "Kind"));
        // A definition generated from a property names its control and binds it in ControlName,
        // SourceData and DestData; one made by hand in Name, DataExpression and ActionCode.
        const auto either = [&](const char* first, const char* second) {
            std::string text = text_property(element, first);
            return text.empty() ? text_property(element, second) : text;
        };
        c.name = either("Name", "ControlName");
        c.text = text_property(element, "Text");
        c.data_expression = either("DataExpression", "SourceData");
        c.action_code = either("ActionCode", "DestData");
        c.presentation = text_property(element, "PageCode");
        c.x = margin;
        c.y = static_cast<std::uint16_t>(y);
        c.width = default_width;
        c.height = default_height;
        if (long_property(element, "DynSize") != 0) {
            // The control's right and bottom edges follow the page by its share of the page.
            const auto share = [&](const char* what, int extent) {
                const long percent = std::clamp(long_property(element, what), 1L, 100L);
                return static_cast<std::uint16_t>((extent - margin) * percent / 100 - margin);
            };
            c.width = std::max<std::uint16_t>(1, share("PercentX", template_design_width));
            c.height = std::max<std::uint16_t>(1, share("PercentY", template_design_height));
            c.right = CControlAnchor{static_cast<std::int16_t>(-margin),
                                     static_cast<std::int16_t>(std::clamp(long_property(element, "PercentX"), 1L, 100L)),
                                     0, true};
            c.bottom = CControlAnchor{static_cast<std::int16_t>(-margin),
                                      static_cast<std::int16_t>(std::clamp(long_property(element, "PercentY"), 1L, 100L)),
                                      0, true};
        }
        y += c.height + margin;
        out.controls.push_back(std::move(c));
    }
    return true;
}

qItem* CUIStorage::FindTemplateItem(std::int32_t dialogId) {
    for (qItem* item : items_of(kernel::ui_source::template_type_name))
        if (long_property(item, "Id") == dialogId)
            return item;
    return nullptr;
}

std::int32_t CUIStorage::NewTemplateDialogId() {
    if (m_generation != qEngine_resources::instance().get_model_generation() || m_dialogs.empty() ||
        !g_aRepositories4UIBuild.empty())
        refresh();
    std::int32_t id = kernel::ui_source::first_template_dialog_id;
    for (const auto& [used, def] : m_dialogs)
        id = std::max(id, used + 1);
    for (qItem* item : items_of(kernel::ui_source::template_type_name))
        id = std::max(id, static_cast<std::int32_t>(long_property(item, "Id")) + 1);
    return id;
}

void CUIStorage::refresh() {
    using namespace kernel::ui_source;
    const std::uint64_t generation = qEngine_resources::instance().get_model_generation();
    const std::vector<qItem*> dialogs = items_of(dialog_type_code);
    const std::vector<qItem*> pages = items_of(page_type_code);
    const std::vector<qItem*> servers = items_of(page_server_type_code);
    // Every item is read again: an item's source may have changed in place. The repositories loaded
    // since the last build are built with it.
    m_generation = generation;
    g_aRepositories4UIBuild.clear();
    g_read_model = model_now(this);
    std::map<std::int32_t, std::unique_ptr<CDialogDef>> kept;
    for (qItem* item : dialogs) {
        const std::string source = text_property(item, "Source");
        std::vector<std::string> lines;
        std::istringstream in(source);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        const int first = static_cast<int>(long_property(item, "Line"));
        const auto id = static_cast<std::int32_t>(long_property(item, "Id"));
        auto def = std::make_unique<CDialogDef>();
        std::vector<std::string> errors;
        if (!parse_dialog(lines, first > 0 ? first : 1, *def, errors)) {
            // A head that no longer reads leaves the dialog out; its id still answers with the reason.
            def = std::make_unique<CDialogDef>();
            def->id = id;
            def->errors = std::move(errors);
        }
        kept[def->id] = std::move(def);
    }
    // Templates kept in the project, each a page for its item type after the repositories' pages; a
    // repository dialog of the same id stands.
    m_pages.clear();
    for (qItem* item : items_of(template_type_name)) {
        auto def = std::make_unique<CDialogDef>();
        if (!dialog_from_template(item, *def) || kept.find(def->id) != kept.end())
            continue;
        m_pages.push_back(CPageTemplate{def->name, def->id, def->entity_type, kept_template_order, false});
        kept[def->id] = std::move(def);
    }
    m_dialogs = std::move(kept);
    for (qItem* item : pages) {
        CPageTemplate p;
        p.name = text_property(item, "Name");
        p.dialog_id = static_cast<std::int32_t>(long_property(item, "Dialog"));
        p.type_name = text_property(item, "Type");
        p.order = static_cast<int>(long_property(item, "Order"));
        p.maximize = long_property(item, "Maximize") != 0;
        m_pages.push_back(std::move(p));
    }
    std::stable_sort(m_pages.begin(), m_pages.end(),
                     [](const CPageTemplate& a, const CPageTemplate& b) { return a.order < b.order; });
    m_servers.clear();
    for (qItem* item : servers) {
        CPageServerTemplate server;
        server.type_name = text_property(item, "Type");
        server.server_expression = text_property(item, "Server");
        server.visibility_expression = text_property(item, "Visible");
        server.caption_expression = text_property(item, "Caption");
        server.order = static_cast<int>(long_property(item, "Order"));
        server.item_as_is = long_property(item, "AsIs") != 0;
        server.enabled = long_property(item, "Enabled") != 0;
        m_servers.push_back(std::move(server));
    }
}

std::vector<CPageServerTemplate> CUIStorage::GetPageServers() {
    GetPageTemplates(); // reads the storage again when the model changed
    return m_servers;
}

std::vector<std::string> CUIStorage::Compile() {
    refresh();
    std::vector<std::string> out;
    for (const auto& [id, def] : m_dialogs)
        for (const std::string& error : def->errors)
            out.push_back("dialogo " + std::to_string(id) + " \"" + def->name + "\": " + error);
    for (const CPageTemplate& page : m_pages)
        if (m_dialogs.find(page.dialog_id) == m_dialogs.end())
            out.push_back("pagina \"" + page.name + "\": il dialogo " + std::to_string(page.dialog_id) +
                          " non è definito");
    return out;
}

const CDialogDef* CUIStorage::GetDialogDef(std::int32_t id) {
    if (m_generation != qEngine_resources::instance().get_model_generation() || m_dialogs.empty() ||
        !g_aRepositories4UIBuild.empty())
        refresh();
    const auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : it->second.get();
}

const CDialogDef* CUIStorage::GetDialogDef(const std::string& name) {
    if (m_generation != qEngine_resources::instance().get_model_generation() || m_dialogs.empty() ||
        !g_aRepositories4UIBuild.empty())
        refresh();
    for (const auto& [id, def] : m_dialogs)
        if (def->name == name)
            return def.get();
    return nullptr;
}

const std::vector<const CControlDef*>& CUIStorage::GetExtraControls(std::int32_t, bool) {
    return m_noExtra;
}

std::vector<CPageTemplate> CUIStorage::GetPageTemplates() {
    // Asked again and again while a project opens (by each explorer and page list): read once for as
    // long as nothing in the model changed.
    const Read_model now = model_now(this);
    if (m_generation != qEngine_resources::instance().get_model_generation() || m_dialogs.empty() ||
        !g_aRepositories4UIBuild.empty() || now.storage != g_read_model.storage ||
        now.changes != g_read_model.changes || now.structure != g_read_model.structure)
        refresh();
    return m_pages;
}
