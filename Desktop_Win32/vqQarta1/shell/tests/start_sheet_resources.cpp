// The test program reads the start sheet's resource text itself, the way the resource compiler does, so
// that its dialogs and texts exist whether or not the build compiled them into the library.
#include "start_sheet_test_support.h"

#include "display/surface.h"
#include "mfc/afx_resource.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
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
        std::filesystem::path(VQ_SOURCE_ROOT) / "Desktop_Win32/vqQarta1/shell/start_sheet.rc";
    std::ifstream in(rc);
    if (!in)
        return false;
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
        } else if (keyword == "DIALOG") {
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
            out.blobs.push_back({mfc::rc::dialog, static_cast<UINT>(std::stoul(id, nullptr, 0)),
                                 reinterpret_cast<const unsigned char*>(out.texts.back().c_str()),
                                 out.texts.back().size()});
        }
    }
    out.strings.push_back({0u, nullptr});
    out.blobs.push_back({0, 0u, nullptr, 0u});
    out.table = {"start_sheet_tests", out.strings.data(), out.strings.size() - 1, out.blobs.data(),
                 out.blobs.size() - 1};
    out.registration = std::make_unique<mfc::rc::registration>(&out.table);
    return true;
}

} // namespace

bool register_start_sheet_resources() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        if (mfc::rc::module_handle("vq_start_sheet") != nullptr) {
            ok = true;
            return;
        }
        static Loaded loaded;
        ok = load(loaded);
    });
    return ok;
}

bool save_window_over_frame(HWND frame, HWND window, const std::string& path) {
    const std::string frame_png = path + ".frame.png";
    const std::string window_png = path + ".window.png";
    display::Surface under;
    display::Surface over;
    const bool made = win32::save_window_png(frame, frame_png.c_str()) &&
                      win32::save_window_png(window, window_png.c_str()) && under.load_png(frame_png) &&
                      over.load_png(window_png);
    std::remove(frame_png.c_str());
    std::remove(window_png.c_str());
    if (!made)
        return false;
    RECT rf{}, rw{};
    ::GetWindowRect(frame, &rf);
    ::GetWindowRect(window, &rw);
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
            under.set_pixel(rw.left - rf.left + x, rw.top - rf.top + y, over.pixel(x, y));
    return under.save_png(path);
}
