#include "vqkernel/grid_type_def.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>

namespace {

constexpr const char* grid_type_item_type = "GridType";
// A layout read from a project file is bounded before anything of it is used.
constexpr int grid_def_max_columns = 512;
constexpr int grid_def_max_texts = 4096;
constexpr int grid_def_max_rows = 64;
constexpr std::size_t grid_def_max_name = 256;
constexpr std::size_t grid_def_max_text = 64 * 1024;
constexpr long grid_def_max_width = 10000;

struct Grid_def_reader {
    std::string error;

    std::string text(qItem* item, const char* property, std::size_t limit) {
        std::string out = item->getQString(property).str();
        if (out.size() > limit) {
            fail(std::string("\"") + property + "\" is longer than " + std::to_string(limit) + " bytes");
            out.clear();
        }
        return out;
    }
    long number(qItem* item, const char* property, long low, long high) {
        const long out = item->getQLong(property);
        if (out < low || out > high) {
            fail(std::string("\"") + property + "\" is " + std::to_string(out) + ", outside " +
                 std::to_string(low) + ".." + std::to_string(high));
            return low;
        }
        return out;
    }
    void fail(const std::string& text) {
        if (error.empty())
            error = text;
    }
};

std::map<std::uint32_t, long>& grid_def_preset_counters() {
    static std::map<std::uint32_t, long> counters;
    return counters;
}

std::mutex& grid_def_preset_mutex() {
    static std::mutex m;
    return m;
}

// Copies every property of one item onto another of the same type.
void grid_def_copy_properties(qThread* thread, qItem* from, qItem* to) {
    const qType* type = from->get_type();
    for (int no = 0; no < type->get_members_count(); ++no) {
        const qMember* m = type->get_member(no);
        if (m != nullptr && m->kind == member_property)
            to->set_property(thread, no, from->get_property(no));
    }
}

} // namespace

std::shared_ptr<CGridTypeDef> CGridTypeDef::FromItem(qItem* item) {
    if (item == nullptr || item->is_deleted() || item->get_type()->GetName() != grid_type_item_type)
        return nullptr;
    auto def = std::make_shared<CGridTypeDef>();
    def->m_item = item->get_handle();
    def->id = static_cast<std::int32_t>(item->getQLong("SpecialRows"));
    def->m_name = item->getQString("GridName").str();
    return def;
}

qItem* CGridTypeDef::GetItem() const noexcept {
    if (m_item == 0)
        return nullptr;
    qItem* item = qItem::from_handle(m_item);
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

bool CGridTypeDef::IsContextSettingsName(const std::string& name) {
    return name.size() > 1 && name.front() == '#';
}

std::string CGridTypeDef::ConvertToContextSettingsName(const std::string& text) {
    if (text.empty() || IsContextSettingsName(text))
        return text;
    return "#" + text;
}

// A new "GridType" item of the project under the name and context: a copy of `from` when given.
static qItem* grid_def_new_item(qItem* from, const std::string& name, std::int32_t contextId) {
    qEngine_resources& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype(std::string_view(grid_type_item_type));
    qThread* thread = Qarta_server::get_current_calling_thread();
    qItem* item = type != nullptr ? engine.create_item(thread, type) : nullptr;
    if (item == nullptr)
        return nullptr;
    if (from != nullptr) {
        grid_def_copy_properties(thread, from, item);
        for (const char* collection : {"Columns", "Expressions", "Presets"}) {
            qCollection* source = from->get_collection(collection);
            qCollection* target = item->get_collection(collection);
            for (int i = 0; source != nullptr && target != nullptr && i < source->GetElementsNo(); ++i)
                if (qItem* copy = target->CreateNewElement(thread))
                    grid_def_copy_properties(thread, source->GetAt(i), copy);
        }
    }
    item->setQString("GridName", vq_string(name.c_str()));
    item->setQLong("SpecialRows", contextId);
    return item;
}

std::shared_ptr<CGridTypeDef> CGridTypeDef::GenerateContextSettings(std::int32_t contextId,
                                                                    const std::string& name,
                                                                    const CGridTypeDef* base) {
    if (name.empty())
        return nullptr;
    auto def = FromItem(grid_def_new_item(base != nullptr ? base->GetItem() : nullptr, name, contextId));
    if (def != nullptr) {
        def->grid_flags = base != nullptr ? base->grid_flags : 0;
        def->server_mode = base != nullptr && base->server_mode;
        CUIStorage::instance().addGridTypeDef(def);
    }
    return def;
}

qItem* CGridTypeDef::Recreate(std::int32_t contextId) {
    qItem* from = GetItem();
    qItem* item = from != nullptr ? grid_def_new_item(from, m_name, contextId) : nullptr;
    if (item == nullptr)
        return nullptr;
    m_item = item->get_handle();
    id = contextId;
    // The copy's columns are new elements: their keys are read again.
    Reload();
    return item;
}

bool CGridTypeDef::ReadFrom(qItem* item) {
    if (item == nullptr || item->is_deleted() || item->get_type()->GetName() != grid_type_item_type)
        return false;
    const kernel::handle_t kept = m_item;
    m_item = item->get_handle();
    if (!Reload()) {
        const std::string error = m_error;
        m_item = kept;
        Reload();
        m_error = error;
        return false;
    }
    return true;
}

bool CGridTypeDef::ReadDefaultPresetFromDef() {
    if (!m_read || m_columns.empty())
        Reload();
    return !m_columns.empty();
}

bool CGridTypeDef::Reload() {
    qItem* item = GetItem();
    if (item == nullptr) {
        m_error = "the grid type item is gone";
        return false;
    }
    Grid_def_reader in;
    const int headers = static_cast<int>(in.number(item, "HeaderRows", 0, grid_def_max_rows));
    const int footers = static_cast<int>(in.number(item, "FooterRows", 0, grid_def_max_rows));
    const int fixed = static_cast<int>(in.number(item, "FixedColumns", 0, grid_def_max_columns));
    qCollection* columns = item->get_collection("Columns");
    qCollection* texts = item->get_collection("Expressions");
    if (columns != nullptr && columns->GetElementsNo() > grid_def_max_columns)
        in.fail("more than " + std::to_string(grid_def_max_columns) + " columns");
    if (texts != nullptr && texts->GetElementsNo() > grid_def_max_texts)
        in.fail("more than " + std::to_string(grid_def_max_texts) + " cell texts");

    std::vector<CGridColumnDef> read;
    std::vector<long> order; // "Number" per column read
    for (int i = 0; in.error.empty() && columns != nullptr && i < columns->GetElementsNo(); ++i) {
        qItem* e = columns->GetAt(i);
        CGridColumnDef c;
        c.id = static_cast<long>(e->get_id_lo());
        c.name = in.text(e, "Name", grid_def_max_name);
        c.caption = in.text(e, "Caption", grid_def_max_name);
        c.source = in.text(e, "Expression", grid_def_max_text);
        c.dest = in.text(e, "ExpressionDest", grid_def_max_text);
        c.presentation = in.text(e, "PresentationData", grid_def_max_text);
        c.flags = e->getQLong("Flags");
        const long width = in.number(e, "Width", 0, grid_def_max_width);
        if (width > 0)
            c.width = static_cast<int>(width);
        c.visible = e->getQLong("Hidden") == 0;
        order.push_back(e->getQLong("Number"));
        read.push_back(std::move(c));
    }
    // Places follow "Number"; columns of one number keep the item's order; a negative number leaves
    // the column out.
    std::vector<int> ranked(read.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) { return order[a] < order[b]; });
    int place = 0;
    for (int i : ranked)
        read[i].pos = order[i] < 0 ? -1 : place++;
    for (int i = 0; in.error.empty() && texts != nullptr && i < texts->GetElementsNo(); ++i) {
        qItem* e = texts->GetAt(i);
        const long col = in.number(e, "Col", 0, grid_def_max_columns - 1);
        const long row = in.number(e, "Row", 0, grid_def_max_rows * 2);
        std::string text = in.text(e, "Expression", grid_def_max_text);
        // Row 0 is the title row; the rows after it are the header rows, then the footer rows.
        if (row == 0 || text.empty())
            continue;
        const auto c =
            std::find_if(read.begin(), read.end(), [&](const CGridColumnDef& d) { return d.pos == col; });
        if (c == read.end())
            continue;
        if (row <= headers)
            c->headers.push_back({static_cast<int>(row - 1), std::move(text)});
        else if (row <= headers + footers)
            c->footers.push_back({static_cast<int>(row - 1 - headers), std::move(text)});
    }
    if (!in.error.empty()) {
        m_error = "the grid type definition \"" + m_name + "\" is damaged: " + in.error;
        return false;
    }
    m_error.clear();
    m_columns = std::move(read);
    m_headerRows = headers;
    m_footerRows = footers;
    m_fixedColumns = fixed;
    m_read = true;
    IndexPlaces();
    return true;
}

void CGridTypeDef::IndexPlaces() {
    int places = 0;
    for (const CGridColumnDef& c : m_columns)
        places = std::max(places, c.pos + 1);
    m_byPos.assign(static_cast<std::size_t>(places), -1);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].pos >= 0)
            m_byPos[static_cast<std::size_t>(m_columns[i].pos)] = static_cast<int>(i);
}

const CGridColumnDef* CGridTypeDef::_getColumnInfoByPos(int pos) const noexcept {
    if (pos < 0 || pos >= static_cast<int>(m_byPos.size()) || m_byPos[static_cast<std::size_t>(pos)] < 0)
        return nullptr;
    return &m_columns[static_cast<std::size_t>(m_byPos[static_cast<std::size_t>(pos)])];
}

qItem* CGridTypeDef::ColumnElement(qItem* item, long id) const {
    qCollection* columns = item->get_collection("Columns");
    return columns != nullptr
               ? columns->find_item([&](qItem* e) { return static_cast<long>(e->get_id_lo()) == id; })
               : nullptr;
}

bool CGridTypeDef::setColumnSize(int pos, int width) {
    qItem* item = GetItem();
    const CGridColumnDef* c = _getColumnInfoByPos(pos);
    if (item == nullptr || c == nullptr || width < 0)
        return false;
    width = static_cast<int>(std::min<long>(width, grid_def_max_width));
    qItem* e = ColumnElement(item, c->id);
    if (e == nullptr || !e->setQLong("Width", width))
        return false;
    m_columns[static_cast<std::size_t>(m_byPos[static_cast<std::size_t>(pos)])].width = width;
    return true;
}

bool CGridTypeDef::userColumnDragOut(int pos) {
    qItem* item = GetItem();
    const CGridColumnDef* c = _getColumnInfoByPos(pos);
    if (item == nullptr || c == nullptr || !c->visible)
        return false;
    const auto shown = std::count_if(m_columns.begin(), m_columns.end(),
                                     [](const CGridColumnDef& d) { return d.pos >= 0 && d.visible; });
    qItem* e = ColumnElement(item, c->id);
    if (shown <= 1 || e == nullptr || !e->setQLong("Hidden", 1))
        return false;
    m_columns[static_cast<std::size_t>(m_byPos[static_cast<std::size_t>(pos)])].visible = false;
    return true;
}

bool CGridTypeDef::moveColToPosition(int pos, int newPos) {
    qItem* item = GetItem();
    const int places = GetColumnCount();
    if (item == nullptr || _getColumnInfoByPos(pos) == nullptr || newPos < 0 || newPos >= places)
        return false;
    if (pos == newPos)
        return true;
    std::vector<int> byPos = m_byPos;
    const int moved = byPos[static_cast<std::size_t>(pos)];
    byPos.erase(byPos.begin() + pos);
    byPos.insert(byPos.begin() + newPos, moved);
    // Old place -> new place; the header and footer texts are kept by place and move along.
    std::map<long, long> newPlace;
    for (int p = 0; p < places; ++p)
        if (const int i = byPos[static_cast<std::size_t>(p)]; i >= 0) {
            newPlace[m_columns[static_cast<std::size_t>(i)].pos] = p;
            m_columns[static_cast<std::size_t>(i)].pos = p;
        }
    m_byPos = std::move(byPos);
    return WritePlaces(item, newPlace);
}

bool CGridTypeDef::WritePlaces(qItem* item, const std::map<long, long>& newPlace) {
    bool ok = true;
    for (const CGridColumnDef& c : m_columns) {
        qItem* e = ColumnElement(item, c.id);
        ok = e != nullptr && e->setQLong("Number", c.pos < 0 ? -1 : c.pos) && ok;
    }
    if (qCollection* texts = item->get_collection("Expressions"))
        for (int i = 0; i < texts->GetElementsNo(); ++i) {
            qItem* e = texts->GetAt(i);
            const auto to = newPlace.find(e->getQLong("Col"));
            if (to != newPlace.end())
                ok = e->setQLong("Col", to->second) && ok;
        }
    return ok;
}

long CGridTypeDef::GetPresetCounter(std::uint32_t typeCode) noexcept {
    std::lock_guard lock(grid_def_preset_mutex());
    const auto it = grid_def_preset_counters().find(typeCode);
    return it != grid_def_preset_counters().end() ? it->second : 0;
}

void CGridTypeDef::PresetsSaved(std::uint32_t typeCode) noexcept {
    std::lock_guard lock(grid_def_preset_mutex());
    ++grid_def_preset_counters()[typeCode];
}

// ---- The user-interface storage's grid type definitions

std::shared_ptr<CGridTypeDef> CUIStorage::findGridTypeDef(std::int32_t id, const std::string& name) {
    // The grid types of the repositories loaded since are looked up here, over their items as they are.
    g_aRepositories4BuildGrid.clear();
    // Definitions whose item went (the project closed, the item was deleted) are dropped.
    std::erase_if(m_gridTypes, [](const std::shared_ptr<CGridTypeDef>& d) { return !d->isWorking(); });
    for (const auto& d : m_gridTypes)
        if (d->id == id && d->GetName() == name)
            return d;
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(grid_type_item_type));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    qItem* item = all != nullptr ? all->find_item([&](qItem* e) {
        return !e->is_deleted() && e->getQLong("SpecialRows") == id &&
               e->getQString("GridName").str() == name;
    })
                                 : nullptr;
    auto def = CGridTypeDef::FromItem(item);
    if (def != nullptr)
        m_gridTypes.push_back(def);
    return def;
}

void CUIStorage::addGridTypeDef(std::shared_ptr<CGridTypeDef> def) {
    if (def == nullptr || std::find(m_gridTypes.begin(), m_gridTypes.end(), def) != m_gridTypes.end())
        return;
    m_gridTypes.push_back(std::move(def));
}

namespace {

// The default column preset of the key in the base repositories of the header, nearest first; null
// when none has one.
const Column_preset_definition* repository_default_preset(const Presentation_header* header,
                                                          const Column_preset_key& key) {
    Repository_presentations_iterator it;
    if (!presentation_library.init_iterator_for_base_repositories_iteration(it, header) || !it.is_valid())
        return nullptr;
    for (Presentation_header* base = it.get_current(); base != nullptr; base = it.next()) {
        Column_preset_definition* found = nullptr;
        if (Component_array<Column_preset_definition>(base->get_base_content_array())
                .find_default(Column_preset_definition::type, key, &found) >= 0)
            return found;
    }
    return nullptr;
}

} // namespace

int CUIStorage::RestoreDefaultGridPresets(qThread* thread) {
    int restored = 0;
    // Grid layouts: the project's copies of repository settings go, the definitions read the originals.
    qEngine_resources& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype(std::string_view(grid_type_item_type));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    std::vector<std::pair<qItem*, qItem*>> copies; // project copy, repository original
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i) {
        qItem* copy = all->GetAt(i);
        if (copy == nullptr || copy->is_deleted() || copy->origin() != 0)
            continue;
        const long context = copy->getQLong("SpecialRows");
        const std::string name = copy->getQString("GridName").str();
        qItem* original = all->find_item([&](qItem* e) {
            return e->origin() != 0 && !e->is_deleted() && e->getQLong("SpecialRows") == context &&
                   e->getQString("GridName").str() == name;
        });
        if (original != nullptr)
            copies.emplace_back(copy, original);
    }
    for (const auto& [copy, original] : copies) {
        const kernel::handle_t gone = copy->get_handle();
        for (const auto& def : m_gridTypes)
            if (def->GetKernelObject() == gone)
                def->ReadFrom(original);
        engine.delete_item(thread, copy);
        ++restored;
    }
    std::erase_if(m_gridTypes, [](const std::shared_ptr<CGridTypeDef>& d) { return !d->isWorking(); });

    // Column presets of the project's presentations: the components stay where they are (sheets hold
    // them), their columns become the default's.
    // (a component in both of a header's arrays is put back once: the second time it is the default).
    for (Presentation_header* header : presentation_library.get_presentations(0)) {
        header->fill_current_content_array_if_needed();
        for (Component_content_array* array :
             {&header->get_base_content_array(), header->get_current_content_array()}) {
            if (array == nullptr)
                continue;
            Component_array<Column_preset_definition> presets(*array);
            for (int i = 0; i < presets.get_count(); ++i) {
                Column_preset_definition* active = presets.get_at(i);
                if (active == nullptr || !active->is_active())
                    continue;
                const Column_preset_definition* def = repository_default_preset(header, active->get_key());
                if (def == nullptr || *active == *def)
                    continue;
                active->copy_from(*def);
                ++restored;
            }
        }
    }
    return restored;
}

Grid_definitions_helper& Grid_definitions_helper::instance() {
    static Grid_definitions_helper helper;
    return helper;
}

int Grid_definitions_helper::insert(const std::shared_ptr<CGridTypeDef>& def) {
    if (def == nullptr)
        return -1;
    return m_definitions.insert_sorted_by_key(
        def, [](const std::shared_ptr<CGridTypeDef>& d) { return d->getID(); });
}
