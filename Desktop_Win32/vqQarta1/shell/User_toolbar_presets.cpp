#include "shell/User_toolbar_presets.h"

#include "document/CRureVevDoc.h"
#include "document/build_commands.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/CMainFrame.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/component_codec.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qThread.h"

#include <cmath>
#include <limits>
#include <mutex>

using Toolbars_preset = User_toolbar_presets::Toolbars_preset;

using namespace kernel::presentation_codec;

namespace {

constexpr std::uint32_t payload_format = 1;
constexpr std::size_t max_records = 4096;
constexpr std::size_t max_pages = 65536;
constexpr std::size_t max_title_bytes = 4096;
constexpr std::size_t page_bytes = 12;
// Bytes of a stored record besides its title and pages.
constexpr std::size_t record_min_bytes = 123;
constexpr const char* presentation_name = "#UserSettings";

std::int32_t clamp32(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// A size in the units of `dpi` back in 96-dpi units, to the nearest unit so that a size scaled up and
// back again is the one it was.
std::int32_t to_base_units(std::int32_t size, int dpi) {
    if (dpi == Toolbars_preset::base_dpi || dpi <= 0)
        return size;
    return clamp32(std::llround(static_cast<double>(size) * Toolbars_preset::base_dpi / dpi));
}

// A size in 96-dpi units in the units of `dpi`, truncated towards zero.
std::int32_t from_base_units(std::int32_t size, int dpi) {
    return clamp32(static_cast<std::int64_t>(size) * dpi / Toolbars_preset::base_dpi);
}

void write_record(Byte_writer& w, const Bar_layout_record& r, int dpi) {
    w.u64(r.id);
    w.str(r.title.str());
    w.i32(r.key);
    w.u32(static_cast<std::uint32_t>(r.pages.size()));
    for (const Layout_pair& p : r.pages) {
        w.u64(p.page_id);
        w.i32(p.z_order);
    }
    w.u8(r.first_flag);
    w.u8(r.visible);
    for (std::uint32_t v : {r.sheet_server_type, r.toolbar_options, r.tab_options, r.float_caption,
                            r.docking_state, r.docking_style})
        w.u32(v);
    w.u8(static_cast<std::uint8_t>(r.activation_key));
    w.u32(r.activation_modifiers);
    for (std::int32_t v : r.docked_sizes)
        w.i32(to_base_units(v, dpi));
    for (std::int32_t v : r.floating_position)
        w.i32(v);
    for (std::int32_t v : r.floating_size)
        w.i32(v);
    for (std::int32_t v : r.docked_max_size)
        w.i32(v);
    for (std::int32_t v : r.dock_placement)
        w.i32(v);
}

Bar_layout_record read_record(Byte_reader& r) {
    Bar_layout_record rec;
    rec.id = r.u64();
    rec.title = vq_string(read_text(r, max_title_bytes));
    rec.key = r.i32();
    const std::uint32_t pages = read_count(r, page_bytes, max_pages);
    for (std::uint32_t i = 0; i < pages; ++i) {
        Layout_pair p;
        p.page_id = r.u64();
        p.z_order = r.i32();
        rec.pages.insert_at(p, -1);
    }
    rec.first_flag = r.u8();
    rec.visible = r.u8();
    for (std::uint32_t* v : {&rec.sheet_server_type, &rec.toolbar_options, &rec.tab_options,
                             &rec.float_caption, &rec.docking_state, &rec.docking_style})
        *v = r.u32();
    rec.activation_key = static_cast<char>(r.u8());
    rec.activation_modifiers = r.u32();
    for (std::int32_t& v : rec.docked_sizes)
        v = r.i32();
    for (std::int32_t& v : rec.floating_position)
        v = r.i32();
    for (std::int32_t& v : rec.floating_size)
        v = r.i32();
    for (std::int32_t& v : rec.docked_max_size)
        v = r.i32();
    for (std::int32_t& v : rec.dock_placement)
        v = r.i32();
    return rec;
}

// An active copy, its default bit cleared (the kernel puts the owned bit when it takes it in).
std::unique_ptr<Toolbars_preset> current_copy(const Toolbars_preset& preset) {
    std::unique_ptr<Toolbars_preset> copy = clone_as(preset);
    copy->flags = static_cast<std::uint16_t>(
        (copy->flags | Presentation_component::flag_active) &
        ~(Presentation_component::flag_default | Presentation_component::flag_owned));
    return copy;
}

// The first base repository's "#UserSettings" that gives an answer, walking toward lower ranks.
template <class Fn> std::unique_ptr<Toolbars_preset> from_base_repositories(Presentation_header* own, Fn fn) {
    Repository_presentations_iterator it;
    if (!presentation_library.init_iterator_for_base_repositories_iteration(it, own) || !it.is_valid())
        return nullptr;
    for (Presentation_header* h = it.get_current(); h != nullptr; h = it.next())
        if (std::unique_ptr<Toolbars_preset> found = fn(h->get_base_content_array()))
            return found;
    return nullptr;
}

std::unique_ptr<Toolbars_preset> base_default(Presentation_header* own) {
    return from_base_repositories(
        own, [](Component_content_array& saved) { return User_toolbar_presets::clone_default(saved); });
}

std::unique_ptr<Toolbars_preset> base_current(Presentation_header* own) {
    return from_base_repositories(own,
                                  [](Component_content_array& saved) -> std::unique_ptr<Toolbars_preset> {
                                      Toolbars_preset* found = nullptr;
                                      if (User_toolbar_presets::find_current_index(saved, &found) < 0)
                                          return nullptr;
                                      return current_copy(*found);
                                  });
}

// Takes the copy into the presentation as its current preset.
Toolbars_preset* make_current(Presentation_header* presentation, std::unique_ptr<Toolbars_preset> copy) {
    Toolbars_preset* preset = copy.release();
    User_toolbar_presets::set_current(presentation, preset);
    return preset;
}

CRureVevDoc* calling_thread_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void Toolbars_preset::scale_to(int dpi) {
    if (dpi <= 0 || dpi == m_nDpi)
        return;
    for (Bar_layout_record& r : m_records)
        for (std::int32_t& size : r.docked_sizes)
            size = from_base_units(to_base_units(size, m_nDpi), dpi);
    m_nDpi = dpi;
}

std::unique_ptr<Presentation_component> Toolbars_preset::clone_component() const {
    return std::make_unique<Toolbars_preset>(*this);
}

void Toolbars_preset::write_payload(Byte_writer& w) const {
    w.u32(payload_format);
    w.i32(m_nNumber);
    w.u32(head_words[0]);
    w.u32(head_words[1]);
    w.u32(static_cast<std::uint32_t>(m_records.size()));
    for (const Bar_layout_record& r : m_records)
        write_record(w, r, m_nDpi);
}

void Toolbars_preset::read_payload(Byte_reader& r) {
    read_format(r, payload_format);
    const std::int32_t number = r.i32();
    const std::uint32_t head0 = r.u32();
    const std::uint32_t head1 = r.u32();
    const std::uint32_t n = read_count(r, record_min_bytes, max_records);
    Bar_layout_records records;
    for (std::uint32_t i = 0; i < n; ++i)
        records.insert_at(read_record(r), -1);
    m_nNumber = number;
    head_words[0] = head0;
    head_words[1] = head1;
    m_records = std::move(records);
    m_nDpi = base_dpi;
}

// ---------------------------------------------------------------------------------------------------

void User_toolbar_presets::register_component_type() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_presentation_component_type(
            Toolbars_preset::type,
            []() -> std::unique_ptr<Presentation_component> { return std::make_unique<Toolbars_preset>(); });
    });
}

Presentation_header* User_toolbar_presets::get_presentation() {
    register_component_type();
    const Presentation_signature_string signature{vq_string(presentation_name)};
    if (Presentation_header* own = presentation_library.find_presentation(signature, 0))
        return own;
    return presentation_library.create_presentation(signature, 0);
}

bool User_toolbar_presets::has_presentation() {
    register_component_type();
    return presentation_library.find_presentation(Presentation_signature_string{vq_string(presentation_name)},
                                                  0) != nullptr;
}

Toolbars_preset* User_toolbar_presets::find_current_preset(Presentation_header* presentation) {
    if (presentation == nullptr)
        return nullptr;
    return presentation->get_component<Toolbars_preset>(Toolbars_preset::type,
                                                        Toolbars_preset::preset_number);
}

Toolbars_preset* User_toolbar_presets::get_current_preset(Presentation_header* presentation) {
    if (presentation == nullptr)
        return nullptr;
    if (Toolbars_preset* found = find_current_preset(presentation))
        return found;
    return make_current(presentation, std::make_unique<Toolbars_preset>());
}

void User_toolbar_presets::export_current_preset() {
    // Every bar's present state into its record first.
    if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd()))
        frame->UpdateDocumentSheets(calling_thread_document());
    Presentation_header* presentation = get_presentation();
    if (presentation == nullptr)
        return;
    Toolbars_preset* current = get_current_preset(presentation);
    save_as_default(presentation->get_base_content_array(), *current, vq_string());
}

void User_toolbar_presets::apply_saved_preset(bool refresh) {
    if (Presentation_header* presentation = get_presentation()) {
        // The kernel's order for a default: the own one, a base repository's, the current one, a base
        // repository's current one.
        presentation->activate_default<Toolbars_preset>(Toolbars_preset::type,
                                                        Toolbars_preset::preset_number);
    }
    scale_to_dpi();
    if (refresh)
        refresh_interface();
}

void User_toolbar_presets::apply_base_preset(bool refresh) {
    if (Presentation_header* presentation = get_presentation()) {
        presentation->fill_current_content_array_if_needed();
        Toolbars_preset* chosen = nullptr;
        if (std::unique_ptr<Toolbars_preset> copy = base_default(presentation))
            chosen = make_current(presentation, std::move(copy));
        else if ((copy = clone_default(presentation->get_base_content_array())))
            chosen = make_current(presentation, std::move(copy));
        else if ((copy = base_current(presentation)))
            chosen = make_current(presentation, std::move(copy));
        else
            find_current_index(*presentation->get_current_content_array(), &chosen);
        if (chosen != nullptr)
            save_as_default(presentation->get_base_content_array(), *chosen, vq_string());
    }
    scale_to_dpi();
    if (refresh)
        refresh_interface();
}

void User_toolbar_presets::scale_to_dpi() {
    scale_to_dpi(get_system_current_dpi());
}

void User_toolbar_presets::scale_to_dpi(int dpi) {
    if (Toolbars_preset* preset = get_current_preset(get_presentation()))
        preset->scale_to(dpi);
}

void User_toolbar_presets::refresh_interface() {
    {
        vqdoc::Interface_rebuild_mark mark(vqdoc::rebuild_applying_presets);
        if (CRureVevDoc* doc = calling_thread_document())
            doc->RefreshUserInterface(0);
    }
    if (auto* frame = DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
        frame != nullptr && frame->GetSafeHwnd())
        frame->RecalcLayout(TRUE);
}

// ---- List operations ------------------------------------------------------------------------------

void User_toolbar_presets::set_current(Presentation_header* presentation, Toolbars_preset* preset) {
    presentation->put_component(preset);
}

void User_toolbar_presets::put_current(Component_content_array& list, Toolbars_preset* preset) {
    Array(list).put(preset);
}

void User_toolbar_presets::save_as_default(Component_content_array& saved, const Toolbars_preset& preset,
                                           const vq_string& name) {
    Array(saved).save_as_default(preset, name);
}

int User_toolbar_presets::find_current_index(Component_content_array& list, Toolbars_preset** out) {
    return Array(list).find_active(Toolbars_preset::type, Toolbars_preset::preset_number, out);
}

int User_toolbar_presets::find_default_index(Component_content_array& list, Toolbars_preset** out) {
    return Array(list).find_default(Toolbars_preset::type, Toolbars_preset::preset_number, out);
}

std::unique_ptr<Toolbars_preset> User_toolbar_presets::clone_default(Component_content_array& list) {
    return Array(list).clone_default(Toolbars_preset::type, Toolbars_preset::preset_number);
}

int User_toolbar_presets::find_saved_by_name(Component_content_array& list, const Toolbars_preset& like,
                                             const vq_string& name) {
    return Array(list).find_preset_like(like, name);
}
