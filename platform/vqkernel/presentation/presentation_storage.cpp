#include "vqkernel/presentation/presentation_storage.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_archive.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace kernel::presentation_storage {

namespace {

using storage::Archive_image;
using storage::Byte_reader;
using storage::Byte_writer;
using storage::format_error;

constexpr std::size_t max_name_bytes = 4096;

struct Refusals {
    const std::string& source;
    std::vector<std::string>* errors;
    int count = 0;

    void refuse(const std::string& what) {
        std::string text = source + ": " + what + " refused";
        presentation_library.add_load_error(text);
        if (errors)
            errors->push_back(std::move(text));
        ++count;
    }
};

// The signature of a stored presentation, or an empty text with the reason.
bool read_signature(const storage::Presentation_record& p, Presentation_signature& out, std::string& why) {
    if (!p.damage.empty()) {
        why = p.damage;
        return false;
    }
    if (p.kind == Presentation_signature::kind_id) {
        if (p.number < INT32_MIN || p.number > INT32_MAX) {
            why = "signature number out of range";
            return false;
        }
        out = Presentation_signature_id(static_cast<std::int32_t>(p.number));
        return true;
    }
    if (p.kind == Presentation_signature::kind_string) {
        if (p.name.empty() || p.name.size() > max_name_bytes) {
            why = "signature name of " + std::to_string(p.name.size()) + " bytes";
            return false;
        }
        out = Presentation_signature_string(vq_string(p.name));
        return true;
    }
    why = "signature kind " + std::to_string(p.kind);
    return false;
}

std::unique_ptr<Presentation_component> read_component(const storage::Presentation_component_record& c) {
    if (!c.damage.empty())
        throw format_error(c.damage);
    if (c.type < 0 || c.type > 0xFFFF)
        throw format_error("component type " + std::to_string(c.type) + " out of range");
    const auto type = static_cast<std::uint16_t>(c.type);
    if (type & Presentation_component::type_current_only)
        throw format_error("a current-only component is never stored");
    if (c.flags < 0 || c.flags > 0xFFFF)
        throw format_error("component flags out of range");
    if (c.version < 1 || c.version > component_record_version)
        throw format_error("component record version " + std::to_string(c.version));
    if (c.preset_name.size() > max_name_bytes)
        throw format_error("preset name of " + std::to_string(c.preset_name.size()) + " bytes");
    std::unique_ptr<Presentation_component> component = make_presentation_component(type);
    if (!component)
        throw format_error("component type " + std::to_string(type) + " is unknown");
    Byte_reader r(c.payload.data(), c.payload.size(), "component payload");
    component->read_payload(r);
    r.expect_end();
    component->flags = static_cast<std::uint16_t>(c.flags);
    component->preset_name = vq_string(c.preset_name);
    return component;
}

} // namespace

void export_presentations(int origin, Archive_image& image) {
    // The presenters that keep something of their view in their presentations put it there first.
    presentation_archive.get_presenters_to_call_on_save_handler().call_all();
    std::int64_t id = 0;
    for (Presentation_header* h : presentation_library.get_presentations(origin)) {
        const Presentation_signature& s = h->get_signature();
        storage::Presentation_record p;
        p.id = ++id;
        p.kind = s.get_kind();
        p.number = s.get_id();
        p.name = s.get_name().str();
        image.presentations.push_back(std::move(p));
        const Component_content_array& base = h->get_base_content_array();
        for (int i = 0; i < base.get_count(); ++i) {
            const Presentation_component* c = base.get_at(i);
            if (c->is_current_only())
                continue;
            storage::Presentation_component_record r;
            r.presentation = id;
            r.type = c->type_id;
            r.flags = c->flags & ~Presentation_component::flag_owned;
            r.preset_name = c->preset_name.str();
            r.version = component_record_version;
            Byte_writer w;
            c->write_payload(w);
            r.payload = w.take();
            image.presentation_components.push_back(std::move(r));
        }
    }
}

int import_presentations(const Archive_image& image, int origin, const std::string& source,
                         std::vector<std::string>* errors) {
    Refusals refusals{source, errors};
    std::map<std::int64_t, Presentation_header*> by_id;
    for (std::size_t i = 0; i < image.presentations.size(); ++i) {
        const auto& p = image.presentations[i];
        const std::string which = "presentation record " + std::to_string(i + 1);
        Presentation_signature signature;
        std::string why;
        if (!read_signature(p, signature, why)) {
            refusals.refuse(which + " (" + why + ")");
            continue;
        }
        if (by_id.count(p.id)) {
            refusals.refuse(which + " (id " + std::to_string(p.id) + " used twice)");
            continue;
        }
        if (presentation_library.find_presentation(signature, origin) &&
            std::any_of(by_id.begin(), by_id.end(),
                        [&](const auto& e) { return e.second->get_signature().equals(signature); })) {
            refusals.refuse(which + " (" + signature.describe() + " stored twice)");
            continue;
        }
        by_id[p.id] = presentation_library.create_presentation(signature, origin);
    }
    for (std::size_t i = 0; i < image.presentation_components.size(); ++i) {
        const auto& c = image.presentation_components[i];
        const std::string which = "presentation component record " + std::to_string(i + 1);
        auto owner = by_id.find(c.presentation);
        if (owner == by_id.end()) {
            refusals.refuse(which + " (it names no loaded presentation)");
            continue;
        }
        try {
            owner->second->adopt_base_component(read_component(c));
        } catch (const format_error& e) {
            refusals.refuse(which + " of " + owner->second->get_signature().describe() + " (" + e.what() +
                            ")");
        }
    }
    return refusals.count;
}

} // namespace kernel::presentation_storage
