#include "presentation/Presentation_contract.h"

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/qItem.h"

#include "vqcore/string_collate.h"

#include <cstring>

Presentation_tech_params::~Presentation_tech_params() = default;

Presentation_contract::Presentation_contract() = default;

Presentation_contract::~Presentation_contract() = default;

void Presentation_contract::set_source(const variant& source) {
    if (&source == &m_source)
        return;
    m_source = source;
    m_hSourceCollection = 0;
}

void Presentation_contract::set_source_tree(const iTree_definition& tree) {
    set_source(tree.source_value());
    set_source_kind(tree.get_kind());
    set_source_descriptor(tree.get_source_descriptor());
    m_pSourceType = tree.get_source_type();
}

void Presentation_contract::set_source_collection(qCollection* collection) {
    m_source = variant();
    m_hSourceCollection = collection ? collection->get_handle() : 0;
}

void Presentation_contract::set_source_value(const variant& value) {
    if (&value != &m_source)
        m_source = value;
}

qCollection* Presentation_contract::get_source_collection() const noexcept {
    return m_hSourceCollection ? qCollection::from_handle(m_hSourceCollection) : nullptr;
}

void Presentation_contract::set_data_sheet(iData_set_spreadsheet* sheet) {
    m_dataSheet = sheet;
}

void Presentation_contract::set_knob(Spreadsheet_manipulator_knob* knob) {
    m_knob = knob;
}

void Presentation_contract::set_graphics_cells(Sheet_graphics_cells* cells) noexcept {
    m_pGraphicsCells = cells;
    if (m_knob)
        m_knob->set_graphics_cells(cells);
}

void Presentation_contract::set_view_area(User_assistance_interface* object, HWND window,
                                          const std::array<std::int32_t, 4>& rect) noexcept {
    m_pViewArea = object;
    m_hWindow = window;
    m_viewRect = rect;
}

void Presentation_contract::set_owner(std::int32_t owner) {
    m_nOwner = owner;
    if (m_knob)
        m_knob->set_knob_option(owner);
}

void Presentation_contract::request_refresh(std::uint32_t request) noexcept {
    m_request.word(1) &= ~(0xF00u | 1u);
    // Into the word the request's low three bits name (word 1 for every request of the table).
    m_request.word(Flag_words::word_of(request)) |= request & (0xF00u | 1u);
}

void Presentation_contract::request_measure(std::uint32_t request) noexcept {
    std::uint32_t& w = m_request.word(1);
    w &= ~(0xF000u | 1u);
    w |= request & (0xF000u | 1u);
}

void Presentation_contract::set_save_scroll_position(bool on) noexcept {
    m_nSaveScrollPosition = on ? 1 : 0;
    m_state.set(state_save_scroll_position_cached);
}

void Presentation_contract::set_presentation_name(const vq_string& name) {
    m_strPresentationName = name;
    m_state.set(state_presentation_name_in_use);
}

void Presentation_contract::set_condition_expression(const vq_string& text) {
    if (std::strcmp(text.c_str(), m_strCondition.c_str()) == 0)
        return;
    m_strCondition = text;
    m_state.set(state_condition_evaluated, false);
}

void Presentation_contract::set_spreadsheet_orientation(std::int32_t orientation) noexcept {
    if (orientation == m_nOrientation)
        return;
    m_nOrientation = orientation;
    m_state.set(state_orientation_explicit);
}

void Presentation_contract::set_option_word(std::int32_t word) noexcept {
    if (word < 2 || word > 5)
        return;
    m_nOrientation = word;
    m_state.set(state_orientation_cached);
}

void Presentation_contract::set_drawing_mask(std::uint32_t mask) noexcept {
    if (mask == m_nDrawingMask)
        return;
    m_nDrawingMask = mask;
    m_state.set(state_drawing_mask_explicit_a);
    m_state.set(state_drawing_mask_explicit_b);
}

void Presentation_contract::set_extension_class(const vq_string& name) {
    if (vq_string_eq_vq_string(name, m_strExtensionClass))
        return;
    m_strExtensionClass = name;
    m_state.set(state_extension_class_explicit);
}

void Presentation_contract::set_settings_flag_override(std::uint8_t value) noexcept {
    // Marked even when the value is the one held: a forced 0 must clear a bit the settings have set.
    m_nMirroredOption = value != 0 ? 1 : 0;
    m_state.set(state_mirrored_option_explicit);
}

void Presentation_contract::set_job_listener(Data_set_job_listener* listener) {
    m_jobListener = listener;
}

int Presentation_contract::set_margins(std::int32_t header, std::int32_t footer, std::int32_t frozen,
                                       std::int32_t right) noexcept {
    const std::int32_t given[4] = {header, footer, frozen, right};
    for (int i = 0; i < 4; ++i)
        if (given[i] > -1)
            m_layout.margins[static_cast<std::size_t>(i)] = given[i];
    return 0;
}

void Presentation_contract::release_data_collector() {
    m_collector.reset();
}

Data_set_worker_job* Presentation_contract::get_collection_job() const noexcept {
    return static_cast<Data_set_worker_job*>(m_collectionJob.get());
}
