// Writes the binary seeds of the fuzz corpora (the text seeds are kept by hand):
//   fuzz_make_seeds <corpus folder>
// Run it again when a format changes, and commit what it writes.
#include "archive_contents.h"
#include "fuzz_support.h"

#include "shell/instance_requests.h"
#include "vqkernel/archive_codec.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/drag_clipboard.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_storage.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/repository_source.h"
#include "win32/system_ipc.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace kernel::storage;

namespace {

fs::path g_out;

void put(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path folder = g_out / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("%s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Archives are SQLite files; the smallest page size keeps the seeds small.
void shrink(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA page_size=512; VACUUM;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const char* const model = "type 0x40480101 Calendar flags 0x100\n"
                          "  property Name text\n"
                          "  property WorkingDays long\n"
                          "  collection Holidays of Holiday\n"
                          "end\n"
                          "type 0x40480102 Holiday\n"
                          "  property Name text\n"
                          "  property Start date\n"
                          "  property Cost currency\n"
                          "  property Note memory\n"
                          "  property Share number\n"
                          "  property Lag span\n"
                          "  property Calendar item\n"
                          "  operation Days = self.Lag / 1440\n"
                          "end\n"
                          "item Calendar 1\n"
                          "  Name = \"Standard\"\n"
                          "  WorkingDays = 0x3E\n"
                          "end\n"
                          "item Holiday 1 in Calendar:1.Holidays\n"
                          "  Name = \"New Year\"\n"
                          "  Start = date(2025-01-01 08:00)\n"
                          "  Cost = currency(12.34)\n"
                          "  Share = 0.5\n"
                          "  Lag = span(60)\n"
                          "  Calendar = @Calendar:1\n"
                          "end\n";

std::vector<std::uint8_t> image_bytes(const Archive_image& image) {
    Byte_writer w;
    w.u8(image.kind == "repository" ? 1 : 0);
    w.u32(static_cast<std::uint32_t>(image.contents.size()));
    for (const auto& c : image.contents) {
        w.i32(c.id);
        w.str(c.tag);
        w.i32(c.version);
        w.bytes(c.data.data(), c.data.size());
    }
    w.u32(static_cast<std::uint32_t>(image.types.size()));
    for (const auto& t : image.types) {
        w.u32(t.code);
        w.str(t.name);
        w.u32(t.flags);
        w.u32(t.next_instance);
        w.bytes(t.members.data(), t.members.size());
    }
    w.u32(static_cast<std::uint32_t>(image.items.size()));
    for (const auto& it : image.items) {
        w.u32(it.id_hi);
        w.u32(it.id_lo);
        w.bytes(it.properties.data(), it.properties.size());
    }
    return w.take();
}

void archives() {
    fuzz::register_archive_contents();
    fuzz::kernel_ready();
    std::vector<std::string> errors;
    const std::string dir = fuzz::scratch_folder();
    auto& archive = qarta_archive::instance();

    if (!kernel::repository::compile({{"model.qvrs", model}}, 0, errors))
        fuzz::fail(errors.front().c_str());
    const std::string project = dir + "/model.qvp";
    if (archive.save(nullptr, project) != qarta_archive::result_loaded)
        fuzz::fail(archive.last_error().c_str());
    fuzz::kernel_reset();
    if (!kernel::repository::compile({{"model.qvrs", model}}, 5, errors))
        fuzz::fail(errors.front().c_str());
    const std::string repository = dir + "/model.qvr";
    if (archive.save_repository(5, repository) != qarta_archive::result_loaded)
        fuzz::fail(archive.last_error().c_str());
    fuzz::kernel_reset();

    for (const std::string& path : {project, repository}) {
        Archive_image image;
        if (read_archive(path, image).status != Read_status::ok)
            fuzz::fail("a seed archive does not read");
        put("archive_image", path == project ? "project" : "repository", image_bytes(image));
    }
    std::string error;
    if (!write_zip(dir + "/model.qvpzip", {{"model.qvp", project}, {"model.qvr", repository}}, error))
        fuzz::fail(error.c_str());
    put("zipped_project", "project_with_repository.qvpzip", file_bytes(dir + "/model.qvpzip"));
    shrink(project);
    shrink(repository);
    put("archive_file", "project.qvp", file_bytes(project));
    put("archive_file", "repository.qvr", file_bytes(repository));
}

void values() {
    std::vector<variant> all;
    all.emplace_back(-123456);
    all.emplace_back(true);
    all.emplace_back("città");
    all.emplace_back(vq_number::FromRaw(-98765));
    variant date;
    date.SetDate(vq_date::FromData(45000 * 1440));
    all.push_back(date);
    variant memory;
    const std::uint8_t bytes[] = {1, 2, 3};
    memory.SetMemory(vq_memory(bytes, sizeof bytes, 7));
    all.push_back(memory);
    variant_array array;
    array.SetElementsNo(2);
    array.GetAt(0) = variant(5);
    array.GetAt(1) = variant("x");
    variant list;
    list.SetArray(array);
    all.push_back(list);
    int n = 0;
    for (const variant& v : all) {
        Byte_writer w;
        encode_value(w, v);
        put("value_codec", "value" + std::to_string(++n), w.take());
    }
}

void dragged_items() {
    Clipboard_items_info none;
    put("dragged_items", "empty", none.serialize());
    Clipboard_items_info two = Clipboard_items_info::of({{1, 0x10, 7}, {1, 0x10, 9}});
    two.values.resize(2);
    two.values[0].type_name = "Activity";
    two.values[0].properties = {{"Name", variant("Scavo")}, {"Duration", variant(5)}};
    put("dragged_items", "two", two.serialize());
}

void superlines_content() {
    using namespace superlines;
    Superline_array lines(2);
    lines[0].value0 = 1;
    lines[0].name = "Excavation";
    lines[0].parts.resize(1);
    lines[0].parts[0].first_text = "top";
    lines[0].parts[0].elements.resize(2);
    lines[1].value8 = 0x1080;
    auto bytes = Superlines_archive::write(lines);
    bytes.resize(bytes.size() - 4); // the target adds the checksum
    put("super_lines", "two_definitions", bytes);
    auto empty = Superlines_archive::write({});
    empty.resize(empty.size() - 4);
    put("super_lines", "empty", empty);
}

void programs() {
    put("on_open_programs", "two", encode_on_open_programs({"self.Refresh()", "x = 1\ny = x + 1"}));
    put("on_open_programs", "none", encode_on_open_programs({}));
}

void requests() {
    using namespace win32::detail;
    std::vector<std::uint8_t> block;
    shell::encode_project_request("/home/planner/repositories/", "/home/planner/Bridge.qvp", block);
    put("instance_requests", "project", encode_copy_data(7, 1, block.data(), block.size()));
    shell::encode_database_request("planner", "site", "db.example:planning", block);
    put("instance_requests", "database", encode_copy_data(7, 1, block.data(), block.size()));
    const std::uint8_t items[] = {9, 8, 7, 6};
    block = shell::encode_drop_request(4, 1, items, sizeof items);
    put("instance_requests", "drop", encode_copy_data(7, 1, block.data(), block.size()));
    put("instance_requests", "find", encode_find("vqQartaMainWndClass", nullptr));
}

void carchive() {
    // Program: byte, word, int, long long, double, text, block of 14; then the data.
    std::vector<std::uint8_t> seed{7, 0, 1, 3, 7, 10, 11, 2 * 13 + 12};
    const std::uint8_t data[] = {0x41, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 1,   2,   3,   4,
                                 5,    6,    7,    8,    0,    0,    0,    0,   0,   0,   0xF0,
                                 0x3F, 5,    'h',  'e',  'l',  'l',  'o',  'b', 'l', 'o', 'c',
                                 'k',  ' ',  'o',  'f',  ' ',  'b',  'y',  't', 'e', 's'};
    seed.insert(seed.end(), std::begin(data), std::end(data));
    put("carchive", "mixed", seed);
    // A long text: 0xFF, then the length as a word.
    std::vector<std::uint8_t> text{1, 11, 0xFF, 0x2C, 0x01};
    text.insert(text.end(), 300, 'a');
    put("carchive", "long_text", text);
}

} // namespace

// A presentation with a column preset, settings and collector instructions, as an archive keeps it.
void presentations() {
    fuzz::kernel_ready();
    Presentation_header* h =
        presentation_library.create_presentation(Presentation_signature_string("Activities"));
    auto* preset = new Column_preset_definition(Column_preset_key{0, "Activities"});
    Column_definition code(1, "Code", 900, 1);
    code.add_expression_set("self.Code", 0, 1, 0, 0);
    preset->add_column(code);
    preset->add_column(Column_definition(2, "Nome", 1500, 2));
    preset->flags = Presentation_component::flag_active;
    h->adopt_base_component(std::unique_ptr<Presentation_component>(preset));
    auto* settings = new General_spreadsheet_presentation_settings(0);
    settings->add_expression_def("\"Activities\"", 0, 40);
    settings->flags = Presentation_component::flag_active | Presentation_component::flag_default;
    settings->preset_name = "Standard";
    h->adopt_base_component(std::unique_ptr<Presentation_component>(settings));
    Source_descriptor d;
    d.type_id = 7;
    d.owner_flag = 1;
    auto* instructions = new Auto_collector_instructions(4);
    instructions->set_source_descriptor(d);
    instructions->set_expand_level(2);
    instructions->group_levels().push_back(
        {"self.Location", Collector_sort_direction::descending, "self.Name"});
    instructions->sort_keys().push_back({"self.Start", Collector_sort_direction::ascending});
    instructions->set_filter_expression("self.Progress < 100");
    instructions->flags = Presentation_component::flag_active;
    h->adopt_base_component(std::unique_ptr<Presentation_component>(instructions));

    Archive_image image;
    kernel::presentation_storage::export_presentations(0, image);
    presentation_library.unload(0);
    Byte_writer w;
    w.u32(static_cast<std::uint32_t>(image.presentations.size()));
    for (const Presentation_record& p : image.presentations) {
        w.i64(p.id);
        w.i64(p.kind);
        w.i64(p.number);
        w.str(p.name);
    }
    w.u32(static_cast<std::uint32_t>(image.presentation_components.size()));
    for (const Presentation_component_record& c : image.presentation_components) {
        w.i64(c.presentation);
        w.i64(c.type);
        w.i64(c.flags);
        w.str(c.preset_name);
        w.i64(c.version);
        w.bytes(c.payload.data(), c.payload.size());
    }
    put("presentation_records", "three_components", w.take());
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    archives();
    values();
    dragged_items();
    superlines_content();
    programs();
    requests();
    carchive();
    presentations();
    return 0;
}
