// The test program reads the services' resource text itself, the way the resource compiler does, so that
// the about box and the texts exist whether or not the build compiled them into the library.
#include "services_test_support.h"

#include "mfc/afx_resource.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string unquote(const std::string& s, std::size_t pos) {
    std::string out;
    for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
        char c = s[pos];
        if (c == '\\' && pos + 1 < s.size()) {
            const char n = s[++pos];
            c = n == 'n' ? '\n' : n == 't' ? '\t' : n;
        }
        out += c;
    }
    return out;
}

struct Loaded {
    std::list<std::string> texts; // stable storage for the tables' pointers
    std::vector<mfc::rc::string_entry> strings;
    std::vector<mfc::rc::blob_entry> blobs;
    mfc::rc::module_table table{};
    std::unique_ptr<mfc::rc::registration> registration;
};

bool load(Loaded& out) {
    const std::filesystem::path rc =
        std::filesystem::path(VQ_SOURCE_ROOT) / "Desktop_Win32/vqQarta1/shell/services.rc";
    std::ifstream in(rc);
    if (!in)
        return false;
    const std::map<std::string, int> files = {{"BITMAP", mfc::rc::bitmap}, {"ICON", mfc::rc::icon}};
    const std::map<std::string, int> texts = {{"DIALOG", mfc::rc::dialog}, {"MENU", mfc::rc::menu}};
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string keyword, id;
        words >> keyword >> id;
        if (keyword == "STRINGTABLE") {
            while (std::getline(in, line) && trim(line) != "}") {
                line = trim(line);
                const auto quote = line.find('"');
                if (line.empty() || line == "{" || quote == std::string::npos)
                    continue;
                out.texts.push_back(unquote(line, quote));
                out.strings.push_back({static_cast<UINT>(std::stoul(line.substr(0, quote), nullptr, 0)),
                                       out.texts.back().c_str()});
            }
        } else if (files.count(keyword) != 0) {
            std::ifstream data(rc.parent_path() / unquote(line, line.find('"')), std::ios::binary);
            std::ostringstream bytes;
            bytes << data.rdbuf();
            out.texts.push_back(bytes.str());
            out.blobs.push_back({files.at(keyword), static_cast<UINT>(std::stoul(id, nullptr, 0)),
                                 reinterpret_cast<const unsigned char*>(out.texts.back().data()),
                                 out.texts.back().size()});
        } else if (texts.count(keyword) != 0) {
            std::string header;
            std::getline(words, header);
            std::string body = trim(header).empty() ? std::string() : trim(header) + "\n";
            int depth = 0;
            while (std::getline(in, line)) {
                line = trim(line);
                if (line == "{") {
                    if (depth++ == 0)
                        continue;
                } else if (line == "}" && --depth == 0) {
                    break;
                }
                body += line + "\n";
            }
            out.texts.push_back(body);
            out.blobs.push_back({texts.at(keyword), static_cast<UINT>(std::stoul(id, nullptr, 0)),
                                 reinterpret_cast<const unsigned char*>(out.texts.back().c_str()),
                                 out.texts.back().size()});
        }
    }
    out.strings.push_back({0u, nullptr});
    out.blobs.push_back({0, 0u, nullptr, 0u});
    out.table = {"services_tests", out.strings.data(), out.strings.size() - 1, out.blobs.data(),
                 out.blobs.size() - 1};
    out.registration = std::make_unique<mfc::rc::registration>(&out.table);
    return true;
}

} // namespace

bool register_services_resources() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        if (mfc::rc::module_handle("vq_services") != nullptr) {
            ok = true;
            return;
        }
        static Loaded loaded;
        ok = load(loaded);
    });
    return ok;
}

std::string shot_folder() {
    const char* dir = std::getenv("VQ_SHOT_DIR");
    return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string();
}

void wait_until_collected(unsigned long pid) {
    const std::string entry = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 500 && ::access(entry.c_str(), F_OK) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
