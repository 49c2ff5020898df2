// The resolver's core chain: signature, header, named presentation, general settings, extension class
// and knob, data sheet, presenter, and the source's kind, descriptor and types.
#include "presentation/Presentation_resolver.h"

#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Type_name_index.h"
#include "vqkernel/presentation/presenter_registry.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include "vqcore/string_collate.h"

#include <atomic>

namespace {

std::atomic<Presenter_factory> g_presenter_factory{nullptr};

// The item a source names: an item reference as it is; a text or a number by the item's whole id
// (type code in the high word, instance number in the low one) looked up in the kernel's item table,
// so that no number is ever taken for an address.
qItem* item_of_source(const variant& source) {
    if (source.IsFlagOn(variant::flag_invalid))
        return nullptr;
    const std::uint32_t type = source.GetType() >> 16;
    if (type < 3 || type > 25)
        return nullptr;
    if (source.GetType() == variant::vt_item)
        return source.GetItem();
    const auto id = static_cast<std::uint64_t>(source.ToLong());
    if (id == 0)
        return nullptr;
    return qEngine_resources::instance().get_qitem(static_cast<std::uint32_t>(id >> 32),
                                                   static_cast<std::uint32_t>(id));
}

} // namespace

General_spreadsheet_presentation_settings*
find_or_load_presentation_component(Presentation_header* header, std::uint16_t kind, std::int32_t key) {
    if (!header)
        return nullptr;
    return header->get_component<General_spreadsheet_presentation_settings>(kind, key);
}

void set_presenter_factory(Presenter_factory factory) noexcept {
    g_presenter_factory.store(factory);
}

Presentation_resolver::Presentation_resolver(Presentation_contract* contract) noexcept
    : m_pContract(contract) {}

Presentation_resolver::Presentation_resolver(const variant& source, Presentation_header* header)
    : m_owned(new Presentation_contract()), m_pContract(m_owned.get()) {
    c().set_source(source);
    c().m_pHeader = header;
}

Presentation_resolver::Presentation_resolver(const vq_string& name, const variant& source)
    : m_owned(new Presentation_contract()), m_pContract(m_owned.get()) {
    c().set_source(source);
    c().m_strSignature = name;
}

Presentation_resolver::~Presentation_resolver() = default;

const Presentation_signature* Presentation_resolver::get_signature() {
    Presentation_contract& k = c();
    if (k.m_signature.get_kind() != Presentation_signature::kind_none)
        return &k.m_signature;
    if (k.m_strSignature.IsEmpty()) {
        if (k.m_nPresentationId == 0)
            return nullptr;
        k.m_signature = Presentation_signature_id(k.m_nPresentationId);
    } else {
        // The text wins over a number given as well.
        k.m_signature = Presentation_signature_string(k.m_strSignature);
    }
    return &k.m_signature;
}

Presentation_header* Presentation_resolver::get_presentation_header() {
    if (c().m_pHeader)
        return c().m_pHeader;
    const Presentation_signature* signature = get_signature();
    if (!signature)
        return nullptr;
    Presentation_header* h = presentation_library.get_presentation(*signature);
    if (!h)
        h = presentation_library.create_presentation(*signature);
    c().m_pHeader = h;
    return h;
}

bool Presentation_resolver::has_presentation_header() {
    if (c().m_pHeader)
        return true;
    const Presentation_signature* signature = get_signature();
    return signature && presentation_library.get_presentation(*signature);
}

void Presentation_resolver::forget_presentation() noexcept {
    c().m_signature = Presentation_signature();
    c().m_pHeader = nullptr;
}

vq_string Presentation_resolver::get_presentation_name() {
    c().m_state.set(state_presentation_name_in_use);
    return c().m_strPresentationName;
}

Presentation_header* Presentation_resolver::get_named_presentation() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_named_presentation_looked_up))
        return k.m_pNamedHeader;
    const vq_string name = get_presentation_name();
    k.m_pNamedHeader =
        name.IsEmpty() ? nullptr : presentation_library.get_presentation(Presentation_signature_string(name));
    k.m_state.set(state_named_presentation_looked_up);
    return k.m_pNamedHeader;
}

void Presentation_resolver::clear_second_presentation() noexcept {
    c().m_pNamedHeader = nullptr;
    c().m_state.set(state_named_presentation_looked_up, false);
}

General_spreadsheet_presentation_settings* Presentation_resolver::get_general_settings() {
    Presentation_contract& k = c();
    if (k.m_pSettings)
        return k.m_pSettings;
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    using S = General_spreadsheet_presentation_settings;
    S* settings = nullptr;
    if (!k.m_request.test(request_named_settings)) {
        settings = find_or_load_presentation_component(h, S::type, 0);
    } else {
        k.m_request.set(request_named_settings, false);
        if (Presentation_header* named = get_named_presentation()) {
            if (S* theirs = find_or_load_presentation_component(named, S::type, 0))
                settings = file(h, clone_as(*theirs));
        } else {
            // Taken again from the own base array or the base repositories, the current one passed over.
            settings = h->activate_default<S>(S::type, 0);
        }
    }
    if (!settings)
        settings = file(h, get_named_settings_copy());
    if (!settings)
        settings = file(h, std::make_unique<S>(0));
    k.m_pSettings = settings;
    return settings;
}

General_spreadsheet_presentation_settings* Presentation_resolver::peek_general_settings() {
    if (c().m_pSettings)
        return c().m_pSettings;
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    using S = General_spreadsheet_presentation_settings;
    return find_or_load_presentation_component(h, S::type, 0);
}

std::unique_ptr<General_spreadsheet_presentation_settings> Presentation_resolver::get_named_settings_copy() {
    Presentation_header* named = get_named_presentation();
    if (!named)
        return nullptr;
    using S = General_spreadsheet_presentation_settings;
    S* theirs = find_or_load_presentation_component(named, S::type, 0);
    return theirs ? clone_as(*theirs) : nullptr;
}

vq_string Presentation_resolver::get_extension_class() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_extension_class_cached))
        return k.m_strExtensionClass;
    if (k.m_state.test(state_extension_class_explicit)) {
        write_extension_class();
        return k.m_strExtensionClass;
    }
    if (General_spreadsheet_presentation_settings* s = get_general_settings())
        k.m_strExtensionClass =
            s->get_expression_def(0, General_spreadsheet_presentation_settings::setting_extension_class);
    k.m_state.set(state_extension_class_cached);
    return k.m_strExtensionClass;
}

void Presentation_resolver::write_extension_class() {
    if (General_spreadsheet_presentation_settings* s = get_general_settings())
        s->add_expression_def(c().m_strExtensionClass, 0,
                              General_spreadsheet_presentation_settings::setting_extension_class);
    c().m_state.set(state_extension_class_cached);
}

Spreadsheet_manipulator_knob* Presentation_resolver::get_knob() {
    Presentation_contract& k = c();
    if (k.m_knob || k.m_state.test(state_knob_resolved))
        return k.m_knob.get();
    const vq_string extension = get_extension_class();
    Spreadsheet_manipulator_knob* knob = nullptr;
    Knob_maker maker = extension.IsEmpty() ? nullptr : find_knob_maker(extension);
    if (!maker)
        maker = default_knob_maker();
    if (maker)
        knob = maker(k, k.m_dataSheet.get());
    if (!knob)
        knob = new Spreadsheet_manipulator_knob();
    k.m_knob = knob;
    k.m_state.set(state_knob_resolved);
    return knob;
}

iData_set_spreadsheet* Presentation_resolver::get_data_sheet() {
    Presentation_contract& k = c();
    if (k.m_dataSheet)
        return k.m_dataSheet.get();
    if (k.m_knob)
        if (iData_set_spreadsheet* sheet = k.m_knob->get_data_sheet()) {
            k.m_dataSheet = sheet;
            return sheet;
        }
    auto* sheet = new iData_set_spreadsheet();
    sheet->init_data_sheet(25, 60);
    k.m_dataSheet = sheet;
    return sheet;
}

void* Presentation_resolver::get_presenter() {
    Presentation_contract& k = c();
    if (k.m_pPresenter)
        return k.m_pPresenter;
    qThread* thread = Qarta_server::get_current_calling_thread();
    // The registered projector of spreadsheet presentations first, else the installed factory.
    if (Projector_interface* projector =
            Presenter_registry::instance().find(&itspreadsheet, presenter_kind_sheet))
        k.m_pPresenter = projector->make_presenter(thread, k.m_dataSheet.get(), &k);
    else if (Presenter_factory factory = g_presenter_factory.load())
        k.m_pPresenter = factory(thread, k.m_dataSheet.get(), &k);
    return k.m_pPresenter;
}

std::uint16_t Presentation_resolver::get_source_kind() {
    const std::uint16_t kind = c().m_nSourceKind;
    if ((kind >= 3 && kind <= 6) || kind == contract_source_kind_none)
        return kind;
    return resolve_source_kind();
}

qItem* Presentation_resolver::source_item() const {
    return item_of_source(c().m_source);
}

qItem* Presentation_resolver::presented_object() const {
    if (qItem* item = source_item())
        return item->is_deleted() ? nullptr : item;
    // A sheet of an item's collection presents the item that owns it.
    qCollection* collection = c().get_source_collection();
    qItem* owner = collection ? collection->get_owner() : nullptr;
    return owner && !owner->is_deleted() ? owner : nullptr;
}

std::uint16_t Presentation_resolver::resolve_source_kind() {
    Presentation_contract& k = c();
    if (qCollection* collection = k.get_source_collection()) {
        qItem* owner = collection->get_owner();
        Source_descriptor d;
        d.owner_flag = 1;
        if (owner) {
            d.type_id = owner->get_type_code();
            d.attribute_index = static_cast<std::uint16_t>(collection->get_member_no());
        } else {
            d.flags = Source_descriptor::flag_plain_collection;
            d.type_id = collection->get_element_type() ? collection->get_element_type()->get_type_code() : 0;
        }
        k.m_descriptor = d;
        k.m_nSourceKind = owner ? source_kind_owned_collection : source_kind_unowned_collection;
        if (k.m_knob)
            k.m_knob->on_source_resolved(k.m_nSourceKind, &k.m_descriptor, k.m_nKnobParameter);
        return k.m_nSourceKind;
    }
    qItem* item = source_item();
    if (!item || item->is_deleted())
        return 0;
    if (find_item_collector(item)) {
        k.m_nSourceKind = contract_source_kind_none;
        return k.m_nSourceKind;
    }
    return 0;
}

const Source_descriptor* Presentation_resolver::get_source_descriptor() {
    const std::uint16_t held = c().m_nSourceKind;
    const bool resolved = (held >= 3 && held <= 6) || held == contract_source_kind_none;
    const std::uint16_t kind = get_source_kind();
    // A source resolved just now gets its data sheet before its descriptor is read (a knob's sheet
    // may take the source into account).
    if (!resolved && kind != 0)
        get_data_sheet();
    if (kind >= 3 && kind <= 6)
        return &c().m_descriptor;
    return nullptr;
}

qType* Presentation_resolver::get_source_type() {
    Presentation_contract& k = c();
    if (k.m_pSourceType)
        return k.m_pSourceType;
    const std::uint16_t kind = get_source_kind();
    if (kind == source_kind_unowned_collection || kind == source_kind_owned_collection)
        if (qCollection* collection = k.get_source_collection())
            k.m_pSourceType = collection->get_element_type();
    return k.m_pSourceType;
}

qType* Presentation_resolver::get_collection_source_type() {
    qCollection* collection = c().get_source_collection();
    return collection ? collection->get_element_type() : nullptr;
}

qType* Presentation_resolver::get_element_type() {
    Presentation_contract& k = c();
    if (k.m_state.test(state_element_type_cached))
        return k.m_pElementType;
    qType* type = get_collection_source_type();
    auto& engine = qEngine_resources::instance();
    if (!type && !k.m_strElementTypeName.IsEmpty())
        type = engine.get_qtype(k.m_strElementTypeName.view());
    if (!type)
        type = engine.get_qtype("EMPTY_TYPE");
    k.m_pElementType = type;
    k.m_state.set(state_element_type_cached);
    return type;
}

qType* Presentation_resolver::get_row_type() {
    return c().is_fixed() ? c().m_pComboSourceType : get_source_type();
}

qItem* Presentation_resolver::get_source_owner() {
    if (get_source_kind() != source_kind_owned_collection)
        return nullptr;
    qCollection* collection = c().get_source_collection();
    return collection ? collection->get_owner() : nullptr;
}
