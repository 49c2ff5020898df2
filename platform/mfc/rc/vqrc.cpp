// Resource compiler: turns a deliverable's resource text into a C++ source that registers its string
// table and its binary and text resources with the framework when the deliverable loads.
//
//   vqrc <module-name> <input.rc> <output.cpp>
//
// Input, one statement a line ('#' starts a comment line; ids are numbers):
//   STRINGTABLE { <id> "<text with \n \t \" \\ escapes>" ... }
//   ICON|BITMAP|CURSOR <id> "<file relative to the input>"  (PNG files)
//   A CURSOR may end with its hot spot, "<x> <y>" (0 0 when left out); its resource is the hot spot,
//   x then y as 16-bit little-endian numbers, followed by the PNG.
//   MENU|DIALOG|ACCELERATORS|TOOLBAR <id> { <lines kept as text for their loaders> }
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Blob {
    int kind;
    unsigned long id;
    std::string data;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    std::cerr << file << ":" << line << ": error: " << why << "\n";
    std::exit(1);
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A quoted string starting at s[pos] == '"'; pos ends after the closing quote.
std::string unquote(const std::string& s, std::size_t& pos, const std::string& file, int line) {
    if (pos >= s.size() || s[pos] != '"')
        fail(file, line, "a quoted text is expected");
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < s.size()) {
            char n = s[++pos];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == '0' ? '\0' : n;
        } else {
            out += c;
        }
    }
    fail(file, line, "the text has no closing quote");
}

unsigned long parse_id(const std::string& word, const std::string& file, int line) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || id > 0xFFFF)
        fail(file, line, "'" + word + "' is not a resource id (0..65535)");
    return id;
}

std::string c_bytes(const std::string& data) {
    std::ostringstream out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
        if (i % 24 == 23)
            out << '\n';
    }
    out << "0"; // keeps empty resources valid and text resources terminated
    return out.str();
}

std::string c_string(const std::string& text) {
    std::ostringstream out;
    out << '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out << buf;
        } else
            out << c;
    }
    out << '"';
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vqrc <module-name> <input.rc> <output.cpp>\n";
        return 2;
    }
    const std::string module = argv[1];
    const std::string input = argv[2];
    std::ifstream in(input);
    if (!in)
        fail(input, 0, "cannot read the file");
    const std::filesystem::path base = std::filesystem::path(input).parent_path();
    const std::map<std::string, int> file_kinds = {{"CURSOR", 1}, {"BITMAP", 2}, {"ICON", 3}};
    const std::map<std::string, int> text_kinds = {
        {"MENU", 4}, {"DIALOG", 5}, {"ACCELERATORS", 9}, {"TOOLBAR", 241}};

    std::map<unsigned long, std::string> strings;
    std::vector<Blob> blobs;
    std::string raw;
    int line = 0;
    auto next = [&](std::string& out) {
        if (!std::getline(in, raw))
            return false;
        ++line;
        out = trim(raw);
        return true;
    };
    std::string text;
    while (next(text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        std::string keyword, idword;
        words >> keyword;
        if (keyword == "STRINGTABLE") {
            std::string brace;
            if (!(words >> brace)) {
                if (!next(brace))
                    brace.clear();
            }
            if (brace != "{")
                fail(input, line, "STRINGTABLE needs '{'");
            for (;;) {
                if (!next(text))
                    fail(input, line, "STRINGTABLE has no closing '}'");
                if (text.empty() || text[0] == '#')
                    continue;
                if (text == "}")
                    break;
                const auto space = text.find_first_of(" \t");
                if (space == std::string::npos)
                    fail(input, line, "an entry is '<id> \"text\"'");
                const unsigned long id = parse_id(text.substr(0, space), input, line);
                std::size_t pos = text.find('"', space);
                if (pos == std::string::npos)
                    fail(input, line, "an entry is '<id> \"text\"'");
                if (strings.count(id) != 0)
                    fail(input, line, "string " + std::to_string(id) + " is defined twice");
                strings[id] = unquote(text, pos, input, line);
            }
        } else if (file_kinds.count(keyword) != 0) {
            words >> idword;
            const unsigned long id = parse_id(idword, input, line);
            std::size_t pos = text.find('"');
            if (pos == std::string::npos)
                fail(input, line, keyword + " needs a quoted file name");
            const std::string name = unquote(text, pos, input, line);
            std::ifstream data(base / name, std::ios::binary);
            if (!data)
                fail(input, line, "cannot read '" + (base / name).string() + "'");
            std::ostringstream bytes;
            if (keyword == "CURSOR") {
                std::istringstream after(text.substr(pos));
                long x = 0, y = 0;
                std::string extra;
                if (after >> x) {
                    if (!(after >> y) || (after >> extra))
                        fail(input, line, "a cursor's hot spot is '<x> <y>'");
                }
                if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF)
                    fail(input, line, "a cursor's hot spot lies outside 0..65535");
                bytes << static_cast<char>(x & 0xFF) << static_cast<char>(x >> 8) << static_cast<char>(y & 0xFF)
                      << static_cast<char>(y >> 8);
            }
            bytes << data.rdbuf();
            blobs.push_back({file_kinds.at(keyword), id, bytes.str()});
        } else if (text_kinds.count(keyword) != 0) {
            words >> idword;
            const unsigned long id = parse_id(idword, input, line);
            // Whatever follows the id on its line (a dialog's frame, say) is kept as the first body line.
            std::string header;
            std::getline(words, header);
            header = trim(header);
            bool open = !header.empty() && header.back() == '{';
            if (open)
                header = trim(header.substr(0, header.size() - 1));
            if (!open) {
                std::string brace;
                if (!next(brace) || brace != "{")
                    fail(input, line, keyword + " needs '{'");
            }
            std::string body = header.empty() ? std::string() : header + "\n";
            int depth = 1;
            for (;;) {
                if (!next(text))
                    fail(input, line, keyword + " has no closing '}'");
                if (text == "{")
                    ++depth;
                else if (text == "}" && --depth == 0)
                    break;
                body += text + "\n";
            }
            blobs.push_back({text_kinds.at(keyword), id, body});
        } else {
            fail(input, line, "unknown statement '" + keyword + "'");
        }
    }

    std::ostringstream out;
    out << "// Generated by vqrc from " << std::filesystem::path(input).filename().string()
        << ": do not edit.\n";
    out << "#include \"mfc/afx_resource.h\"\n\n#include <iterator>\n\nnamespace {\n";
    out << "const mfc::rc::string_entry strings[] = {\n";
    for (const auto& [id, s] : strings)
        out << "    {" << id << "u, " << c_string(s) << "},\n";
    out << "    {0u, nullptr}};\n";
    for (std::size_t i = 0; i < blobs.size(); ++i)
        out << "const unsigned char blob" << i << "[] = {" << c_bytes(blobs[i].data) << "};\n";
    out << "const mfc::rc::blob_entry blobs[] = {\n";
    for (std::size_t i = 0; i < blobs.size(); ++i)
        out << "    {" << blobs[i].kind << ", " << blobs[i].id << "u, blob" << i << ", "
            << blobs[i].data.size() << "u},\n";
    out << "    {0, 0u, nullptr, 0u}};\n";
    out << "const mfc::rc::module_table table = {" << c_string(module) << ", strings, " << strings.size()
        << "u, blobs, " << blobs.size() << "u};\n";
    out << "const mfc::rc::registration registered(&table);\n} // namespace\n";

    // Written beside and renamed over, so that an interrupted build leaves no half file.
    const std::string output = argv[3];
    const std::string temp = output + ".tmp";
    {
        std::ofstream o(temp, std::ios::binary);
        o << out.str();
        if (!o)
            fail(output, 0, "cannot write the file");
    }
    std::filesystem::rename(temp, output);
    return 0;
}
