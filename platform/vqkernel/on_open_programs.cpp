// The project file's content that carries the on-open programs: a count, then each text.
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/qarta_archive.h"

namespace kernel::storage {

namespace {

constexpr std::int32_t content_version = 1;
// Programs are script texts; anything larger is not a program of this program's making.
constexpr std::uint32_t max_programs = 4096;
constexpr std::size_t max_program_size = 4u << 20;

std::vector<std::uint8_t> write_programs(CVQSuperDoc* doc) {
    return encode_on_open_programs(doc != nullptr ? doc->OnOpenDocPrograms() : std::vector<std::string>());
}

bool read_programs(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) {
    std::vector<std::string> programs;
    if (!decode_on_open_programs(data, programs, error))
        return false;
    if (doc != nullptr)
        doc->LoadOnOpenDocPrograms(std::move(programs));
    return true;
}

std::vector<std::uint8_t> write_close_program(CVQSuperDoc* doc) {
    Byte_writer w;
    w.str(doc != nullptr ? doc->GetOnCloseDocProgram() : std::string());
    return w.take();
}

bool read_close_program(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) {
    try {
        Byte_reader r(data.data(), data.size(), "on-close program");
        std::string text = r.str();
        if (text.size() > max_program_size)
            r.fail("the on-close program is too large");
        r.expect_end();
        if (doc != nullptr)
            doc->LoadOnCloseDocProgram(std::move(text));
        return true;
    } catch (const format_error& e) {
        error = e.what();
        return false;
    }
}

} // namespace

std::vector<std::uint8_t> encode_on_open_programs(const std::vector<std::string>& programs) {
    Byte_writer w;
    w.u32(static_cast<std::uint32_t>(programs.size()));
    for (const std::string& text : programs)
        w.str(text);
    return w.take();
}

bool decode_on_open_programs(const std::vector<std::uint8_t>& data, std::vector<std::string>& programs,
                             std::string& error) {
    try {
        Byte_reader r(data.data(), data.size(), "on-open programs");
        const std::uint32_t n = r.count(4);
        if (n > max_programs)
            r.fail(std::to_string(n) + " programs are more than a project holds");
        std::vector<std::string> read;
        read.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::string text = r.str();
            if (text.size() > max_program_size)
                r.fail("program " + std::to_string(i + 1) + " is too large");
            read.push_back(std::move(text));
        }
        r.expect_end();
        programs = std::move(read);
        return true;
    } catch (const format_error& e) {
        error = e.what();
        return false;
    }
}

bool register_on_open_programs_content() {
    Content_descriptor d;
    d.id = on_open_programs_content_id;
    d.tag = on_open_programs_content_tag;
    d.version = content_version;
    d.write = write_programs;
    d.read = read_programs;
    Content_descriptor close;
    close.id = on_close_program_content_id;
    close.tag = on_close_program_content_tag;
    close.version = content_version;
    close.write = write_close_program;
    close.read = read_close_program;
    const bool close_registered = Content_archive::register_content_once(close);
    return Content_archive::register_content_once(d) && close_registered;
}

} // namespace kernel::storage
