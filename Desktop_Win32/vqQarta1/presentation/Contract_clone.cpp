// The clone of a contract with a reset mask: the clone keeps every setting, shares the cached pieces the
// mask leaves valid, takes over a running collection job and remembers the old contract as its parent.
// The chain of parents stops where no one but the chain holds a contract.
#include "presentation/Presentation_resolver.h"

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"

namespace {

void drop_source_pieces(Flag_words& state) {
    state.clear_word(0);
    state.set(state_condition_evaluated, false);
    state.set(state_options_source_cached, false);
}

} // namespace

Presentation_contract* Presentation_resolver::clone(std::uint32_t reset_mask, long, long) {
    Presentation_contract& old = c();
    auto* n = new Presentation_contract(old);
    if (Data_set_worker_job* job = old.get_collection_job()) {
        job->m_nTakenOver = 1;
        job->m_nHandOverFlags |= 1;
        old.m_collectionJob.reset();
    }
    Flag_words& request = n->m_request;
    Flag_words& state = n->m_state;
    for (std::uint32_t f : {request_named_instructions, request_named_column_preset, request_named_settings,
                            request_rebuild_column_preset})
        request.set(f, false);

    auto drop_source = [&](bool keep_named) {
        n->m_pActiveSet = nullptr;
        n->m_collector.reset();
        n->m_dataSet.reset();
        n->m_pInstructions = nullptr;
        n->m_nSourceKind = 0;
        n->m_pSourceType = nullptr;
        drop_source_pieces(state);
        n->m_pSettings = nullptr;
        n->m_sourceOwner.release();
        n->m_pCeLookup = nullptr;
        n->m_pTreePath = nullptr;
        n->m_iteration.flags = 0;
        n->m_groupsHandler.reset();
        if (!keep_named)
            state.set(state_named_presentation_looked_up, false);
    };
    auto drop_columns = [&] {
        n->m_pColumnPreset = nullptr;
        n->m_nRowAttributeColumn = -2;
        for (std::uint32_t f :
             {state_orientation_cached, state_role_columns_scanned, state_floating_right_margin_cached,
              state_save_scroll_position_cached, state_mirrored_option_cached, state_second_option_cached,
              state_ribbon_label_cached})
            state.set(f, false);
    };

    if (reset_mask & 0x1)
        drop_source(false);
    if (reset_mask & 0x2)
        drop_columns();
    if (reset_mask & 0x8) {
        n->m_pHeader = nullptr;
        n->m_signature = Presentation_signature();
        n->m_pPresenter = nullptr;
        n->m_pGridRows = nullptr;
    }
    if (reset_mask & 0x10) {
        n->m_knob.reset();
        state.set(state_knob_resolved, false);
        n->m_strExtensionClass = vq_string();
        state.set(state_extension_class_cached, false);
        // An empty class set explicitly would be written into the settings.
        state.set(state_extension_class_explicit, false);
    }
    if (reset_mask & 0x4) {
        n->m_pActiveSet = nullptr;
        n->m_collector.reset();
        n->m_pInstructions = nullptr;
    }
    if (reset_mask & 0x100) {
        drop_source(true);
        request.set(request_named_instructions);
    }
    if (reset_mask & 0x200) {
        drop_columns();
        state.set(state_drawing_switch_a_done, false);
        request.set(request_named_column_preset);
    }
    if (reset_mask & 0x400) {
        n->m_pSettings = nullptr;
        request.set(request_named_settings);
    }
    if (reset_mask & 0x800) {
        drop_columns();
        request.set(request_rebuild_column_preset);
    }
    if (reset_mask & 0x1000) {
        n->m_pActiveSet = nullptr;
        n->m_collector.reset();
        n->m_dataSet.reset();
        n->m_pInstructions = nullptr;
        drop_source_pieces(state);
        n->m_pSettings = nullptr;
        n->m_sourceOwner.release();
        n->m_pCeLookup = nullptr;
        n->m_pTreePath = nullptr;
        request.set(request_named_instructions);
    }
    n->m_parent = &old;
    // A view renews its contract by a clone again and again. The contract the old one came from, once
    // nothing but the old one holds it, is reached only through the chain: what it came from in turn
    // is let go, so the chain holds the clone, the old contract and its parent however often the view
    // renews, not every contract it ever had.
    if (Presentation_contract* parent = old.m_parent.get(); parent && parent->m_refs.get() == 1)
        parent->m_parent.reset();
    return n;
}
