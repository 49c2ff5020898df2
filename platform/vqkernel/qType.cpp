#include "vqkernel/qType.h"

#include "vqkernel/kernel_bytes.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_object.h"

#include "vqcore/variant.h"

qType::qType(std::uint32_t code, std::string name)
    : m_code(code), m_name(std::move(name)), m_member_set(kernel::script::new_member_set_id()) {}

qType::~qType() {
    m_all.reset();
    if (m_type_item)
        m_type_item->release();
}

int qType::add_member(std::string_view name, qMember_kind kind, std::uint32_t value_type,
                      std::string_view text) {
    if (name.empty())
        return -1;
    if (const auto it = m_by_name.find(name); it != m_by_name.end())
        return m_members[static_cast<std::size_t>(it->second)].kind == kind ? it->second : -1;
    qMember member;
    member.name = std::string(name);
    member.kind = kind;
    member.value_type = value_type;
    member.text = std::string(text);
    m_members.push_back(std::move(member));
    const int no = static_cast<int>(m_members.size()) - 1;
    m_by_name.emplace(std::string(name), no);
    kernel::script::member_sets_changed.fetch_add(1, std::memory_order_release);
    return no;
}

int qType::add_property(std::string_view name, std::uint32_t value_type) {
    return add_member(name, member_property, value_type, {});
}

int qType::add_operation(std::string_view name, std::string_view text) {
    return add_member(name, member_operation, 0, text);
}

int qType::add_collection(std::string_view name, std::uint32_t element_type) {
    return add_member(name, member_collection, element_type, {});
}

bool qType::set_referenced_type(int no, std::uint32_t type_code) {
    if (static_cast<unsigned>(no) >= m_members.size() ||
        m_members[static_cast<std::size_t>(no)].kind != member_property)
        return false;
    m_members[static_cast<std::size_t>(no)].referenced_type = type_code;
    return true;
}

bool qType::set_property_attributes(int no, std::uint32_t attributes) {
    if (static_cast<unsigned>(no) >= m_members.size() ||
        m_members[static_cast<std::size_t>(no)].kind != member_property)
        return false;
    m_members[static_cast<std::size_t>(no)].attributes = attributes;
    return true;
}

bool qType::set_presentation_type(int no, std::uint16_t presentation) {
    if (static_cast<unsigned>(no) >= m_members.size() ||
        m_members[static_cast<std::size_t>(no)].kind != member_property)
        return false;
    m_members[static_cast<std::size_t>(no)].presentation_type = presentation;
    return true;
}

bool qType::set_choice_source(int no, std::string_view expression) {
    if (static_cast<unsigned>(no) >= m_members.size() ||
        m_members[static_cast<std::size_t>(no)].kind != member_property)
        return false;
    m_members[static_cast<std::size_t>(no)].choice_source = std::string(expression);
    return true;
}

bool qType::set_operation_key(int no, std::uint32_t key) {
    if (static_cast<unsigned>(no) >= m_members.size() ||
        m_members[static_cast<std::size_t>(no)].kind != member_operation)
        return false;
    m_members[static_cast<std::size_t>(no)].operation_key = key;
    return true;
}

const qMember* qType::find_operation_by_key(std::uint32_t key) const noexcept {
    if (key == 0)
        return nullptr;
    for (const qMember& m : m_members)
        if (m.kind == member_operation && m.operation_key == key)
            return &m;
    return nullptr;
}

int qType::get_member_no(std::string_view name) const {
    const auto it = m_by_name.find(name);
    return it == m_by_name.end() ? -1 : it->second;
}

int qType::Lookup(std::string_view name) const {
    const int no = get_member_no(name);
    return no < 0 ? member_none : m_members[static_cast<std::size_t>(no)].kind;
}

int qType::get_property_no(std::string_view name) const {
    const int no = get_member_no(name);
    if (no < 0)
        return -1;
    const auto kind = m_members[static_cast<std::size_t>(no)].kind;
    return kind == member_property || kind == member_collection ? no : -1;
}

void qType::SetTypeFlag(std::uint32_t flag, bool on) noexcept {
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void qType::SetInstanceId(std::uint32_t next) noexcept {
    m_next_instance = next ? next : 1;
}

std::uint32_t qType::take_instance_id() noexcept {
    return m_next_instance++;
}

qItem* qType::GetTypeQItem() {
    if (!m_type_item) {
        m_type_item = new qItem(this, 0, m_origin);
        m_type_item->add_ref();
        m_type_item->set_state(qItem::state_type_item, true);
        qEngine_resources::instance().register_item(m_type_item);
    }
    return m_type_item;
}

qCollection* qType::GetQAllItemCollection() {
    if (!m_all)
        m_all = std::make_unique<qCollection>(this, nullptr, -1);
    return m_all.get();
}

int qType::GetVData(variant& out, long id) {
    switch (id) {
    case data_name:
        out = variant(m_name.c_str());
        return 1;
    case data_item_count:
        out.AssignKeepType(variant(static_cast<long>(GetQAllItemCollection()->GetElementsNo())));
        return 1;
    case data_icon_modifier:
        out.AssignKeepType(variant(GetIconMod(-1)));
        return 1;
    default:
        return 0;
    }
}

int qType::SetVData(const variant&, long) {
    return 0;
}

long qType::GetIconMod(long mask) const noexcept {
    long bits = 0;
    if (m_origin > 0)
        bits |= icon_mod_repository;
    if (IsTypeFlagSet(flag_database_type))
        bits |= icon_mod_database;
    return bits & mask;
}

std::vector<std::uint8_t> qType::encode_members() const {
    kernel::storage::Byte_writer w;
    w.u32(static_cast<std::uint32_t>(m_members.size()));
    for (const auto& m : m_members) {
        w.str(m.name);
        w.u8(static_cast<std::uint8_t>(m.kind));
        w.u32(m.value_type);
        w.str(m.text);
    }
    // Then, when any member names the type its items are of: how many do, and each (number, type code).
    std::uint32_t references = 0;
    std::uint32_t choices = 0;
    std::uint32_t presentations = 0;
    for (const auto& m : m_members) {
        references += m.referenced_type != 0 ? 1 : 0;
        choices += m.attributes != 0 || !m.choice_source.empty() || m.operation_key != 0 ? 1 : 0;
        presentations += m.presentation_type != 0 ? 1 : 0;
    }
    if (references != 0 || choices != 0 || presentations != 0) {
        w.u32(references);
        for (std::size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].referenced_type != 0) {
                w.u32(static_cast<std::uint32_t>(i));
                w.u32(m_members[i].referenced_type);
            }
    }
    // Then, when any member has attributes, a choice source or an operation key: how many do, and each
    // (number, attributes, choice source, operation key). Files written before these sections end
    // earlier and read as members without them.
    if (choices != 0 || presentations != 0) {
        w.u32(choices);
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            const qMember& m = m_members[i];
            if (m.attributes == 0 && m.choice_source.empty() && m.operation_key == 0)
                continue;
            w.u32(static_cast<std::uint32_t>(i));
            w.u32(m.attributes);
            w.str(m.choice_source);
            w.u32(m.operation_key);
        }
    }
    // Then, when any property has a presentation type: how many do, and each (number, type).
    if (presentations != 0) {
        w.u32(presentations);
        for (std::size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].presentation_type != 0) {
                w.u32(static_cast<std::uint32_t>(i));
                w.u32(m_members[i].presentation_type);
            }
    }
    return w.take();
}

void qType::truncate_members(int count) {
    if (count < 0 || count >= static_cast<int>(m_members.size()))
        return;
    for (std::size_t i = static_cast<std::size_t>(count); i < m_members.size(); ++i)
        m_by_name.erase(m_members[i].name);
    m_members.resize(static_cast<std::size_t>(count));
    // A member number names one member for the whole life of a set: fewer members make a new set.
    m_member_set = kernel::script::new_member_set_id();
    kernel::script::member_sets_changed.fetch_add(1, std::memory_order_release);
    qItem::cell_layouts_changed(); // the positions known of the old set's members no longer stand
}

void qType::decode_members(const std::vector<std::uint8_t>& blob) {
    kernel::storage::Byte_reader r(blob.data(), blob.size(), "type members");
    const std::uint32_t n = r.count(13);
    std::vector<qMember> members;
    members.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        qMember m;
        m.name = r.str();
        const auto kind = r.u8();
        if (kind < member_property || kind > member_collection || m.name.empty())
            r.fail("bad member " + std::to_string(i));
        m.kind = static_cast<qMember_kind>(kind);
        m.value_type = r.u32();
        m.text = r.str();
        members.push_back(std::move(m));
    }
    if (r.left() != 0) {
        const std::uint32_t references = r.count(8);
        for (std::uint32_t i = 0; i < references; ++i) {
            const std::uint32_t no = r.u32();
            const std::uint32_t type_code = r.u32();
            if (no >= members.size() || members[no].kind != member_property)
                r.fail("bad referenced type of member " + std::to_string(no));
            members[no].referenced_type = type_code;
        }
    }
    if (r.left() != 0) {
        const std::uint32_t choices = r.count(16);
        for (std::uint32_t i = 0; i < choices; ++i) {
            const std::uint32_t no = r.u32();
            const std::uint32_t attributes = r.u32();
            std::string source = r.str();
            const std::uint32_t key = r.u32();
            if (no >= members.size())
                r.fail("bad choice data of member " + std::to_string(no));
            qMember& m = members[no];
            if ((m.kind != member_property && (attributes != 0 || !source.empty())) ||
                (m.kind != member_operation && key != 0))
                r.fail("choice data of member " + m.name + " does not fit its kind");
            m.attributes = attributes;
            m.choice_source = std::move(source);
            m.operation_key = key;
        }
    }
    if (r.left() != 0) {
        const std::uint32_t presentations = r.count(8);
        for (std::uint32_t i = 0; i < presentations; ++i) {
            const std::uint32_t no = r.u32();
            const std::uint32_t presentation = r.u32();
            if (no >= members.size() || members[no].kind != member_property || presentation > 0xFFFF)
                r.fail("bad presentation type of member " + std::to_string(no));
            members[no].presentation_type = static_cast<std::uint16_t>(presentation);
        }
    }
    r.expect_end();
    // Members present already (a type defined in code and stored too) must agree by position.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i < m_members.size()) {
            if (kernel::fold_name(m_members[i].name) != kernel::fold_name(members[i].name) ||
                m_members[i].kind != members[i].kind)
                r.fail("member " + members[i].name + " does not match the type " + m_name);
            if (members[i].referenced_type != 0)
                m_members[i].referenced_type = members[i].referenced_type;
            if (members[i].attributes != 0)
                m_members[i].attributes = members[i].attributes;
            if (!members[i].choice_source.empty())
                m_members[i].choice_source = members[i].choice_source;
            if (members[i].operation_key != 0)
                m_members[i].operation_key = members[i].operation_key;
            if (members[i].presentation_type != 0)
                m_members[i].presentation_type = members[i].presentation_type;
            continue;
        }
        if (add_member(members[i].name, members[i].kind, members[i].value_type, members[i].text) !=
            static_cast<int>(i))
            r.fail("duplicate member " + members[i].name);
        m_members[i].referenced_type = members[i].referenced_type;
        m_members[i].attributes = members[i].attributes;
        m_members[i].choice_source = members[i].choice_source;
        m_members[i].operation_key = members[i].operation_key;
        m_members[i].presentation_type = members[i].presentation_type;
    }
}
