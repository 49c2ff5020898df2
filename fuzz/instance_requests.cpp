// Requests of other instances, as they arrive on the instance socket: the socket request is read first,
// and a copy-data message it carries is answered by the main frame's WM_COPYDATA reader. Neither may
// read outside the received bytes; texts never run past their fields.
#include "fuzz_support.h"

#include "shell/instance_requests.h"
#include "win32/system_ipc.h"
#include "win32/win32_system.h"

#include <unistd.h>

namespace {

class Handler : public shell::Instance_request_handler {
public:
    bool current_project(vq_string& repositories_path, vq_string& project_path,
                         bool& has_no_switches) override {
        repositories_path = "/home/planner/repositories/";
        project_path = "/home/planner/Bridge.qvp";
        has_no_switches = true;
        return true;
    }
    bool current_database(vq_string& first_login, vq_string& second_login,
                          vq_string& database_path) override {
        first_login = "planner";
        second_login = "site";
        database_path = "db.example:planning";
        return true;
    }
    HWND main_window() override { return nullptr; }
};

class Endpoint : public win32::detail::InstanceEndpoint {
public:
    std::uint32_t find(const std::string* cls, const std::string* title, bool) override {
        if ((cls && cls->size() > win32::detail::kIpcMaxName) ||
            (title && title->size() > win32::detail::kIpcMaxName))
            fuzz::fail("a name longer than a request may carry was accepted");
        return 7;
    }
    bool deliver(std::uint32_t token, std::uint64_t data_word, const std::vector<std::uint8_t>& bytes,
                 LRESULT& result) override {
        if (token != 7)
            return false;
        COPYDATASTRUCT cds{static_cast<ULONG_PTR>(data_word), static_cast<DWORD>(bytes.size()),
                           bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data())};
        Handler handler;
        result = shell::answer_instance_request(&cds, handler);
        return true;
    }
};

void check_fields(const shell::Instance_request_handler::Project_request& p) {
    if (p.project_path.GetLength() > static_cast<int>(shell::kPathField) ||
        p.repositories_path.GetLength() > static_cast<int>(shell::kPathField))
        fuzz::fail("a path ran past its field");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> request(data, data + size);
    Endpoint endpoint;
    win32::detail::handle_request(::getuid(), request, endpoint);

    // The same bytes as the payload of a copy-data message that reached the main frame directly.
    Handler handler;
    std::vector<std::uint8_t> payload(request);
    COPYDATASTRUCT cds{1, static_cast<DWORD>(payload.size()), payload.empty() ? nullptr : payload.data()};
    shell::answer_instance_request(&cds, handler);

    shell::Instance_request_handler::Project_request project;
    if (shell::decode_project_request(data, size, project))
        check_fields(project);
    shell::Instance_request_handler::Drop_request drop;
    if (shell::decode_drop_request(data, size, drop) && drop.count > 0 &&
        (drop.items < data || drop.items + drop.count > data + size))
        fuzz::fail("drop items lie outside the block");

    // Texts made of the input travel and arrive as they were, or are refused when they do not fit.
    const std::size_t half = size / 2;
    const vq_string first(std::string(reinterpret_cast<const char*>(data), half));
    const vq_string second(std::string(reinterpret_cast<const char*>(data) + half, size - half));
    std::vector<std::uint8_t> block;
    if (shell::encode_project_request(first, second, block)) {
        shell::Instance_request_handler::Project_request back;
        if (!shell::decode_project_request(block.data(), block.size(), back))
            fuzz::fail("an encoded project request does not decode");
        if (back.repositories_path.str() != first.str() || back.project_path.str() != second.str())
            fuzz::fail("a project request arrived changed");
    }
    return 0;
}
