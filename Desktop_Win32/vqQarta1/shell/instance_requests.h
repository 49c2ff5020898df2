// Requests between running instances of the program, carried by WM_COPYDATA to the main window: kind 1
// "do you show this project?", kind 2 "do you work on this database?", kind 3 "could these items be
// dropped there?" and kind 4 "drop them". Every block is checked against its own size before a field is
// read, every text is read only up to its field's end, and a peer names windows only by tokens that
// this instance handed out.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct COPYDATASTRUCT;

namespace shell {

constexpr std::size_t kProjectRequestSize = 521;  // kind 1
constexpr std::size_t kDatabaseRequestSize = 766; // kind 2
constexpr std::size_t kPathField = 260;
constexpr std::size_t kTextField = 255;
constexpr std::size_t kDropHeaderSize = 12; // kinds 3 and 4: kind, 3 spare bytes, target, item count

// Kind 1: the sender's repositories path and the project path. False when a text does not fit its
// field (at most 259 bytes).
bool encode_project_request(const vq_string& repositories_path, const vq_string& project_path,
                            std::vector<std::uint8_t>& block);

// Kind 2. The two login texts never leave this instance: each field carries a fresh random salt and the
// digest of the upper-cased text with it, which the receiver compares with the digest of its own
// login text. The database path travels as it is. False when the path does not fit (254 bytes).
bool encode_database_request(const vq_string& first_login, const vq_string& second_login,
                             const vq_string& database_path, std::vector<std::uint8_t>& block);

// Kinds 3 and 4: the target window's token (as this receiver handed it out) and, for kind 4, the items.
std::vector<std::uint8_t> encode_drop_request(int kind, std::uint32_t target, const void* items,
                                              std::size_t count);

// True when the digest field was made from this text (compared upper-cased).
bool login_digest_matches(const std::string& field, const vq_string& text);

// What the receiving main frame answers from.
class Instance_request_handler {
public:
    // The requests of kinds 1, 2 and 3 or 4, as read from their blocks.
    struct Project_request {
        vq_string repositories_path;
        vq_string project_path;
    };
    struct Database_request {
        std::string first_digest;
        std::string second_digest;
        vq_string database_path;
    };
    struct Drop_request {
        int kind = 0;
        std::uint32_t target = 0;
        const std::uint8_t* items = nullptr; // kind 4: inside the block
        std::size_t count = 0;
    };

    virtual ~Instance_request_handler() = default;
    // The current project; false when none is open. `has_no_switches`: the instance was started without
    // any of the switches that run it unattended or change its data.
    virtual bool current_project(vq_string& repositories_path, vq_string& project_path,
                                 bool& has_no_switches) = 0;
    // The current project's database: two login texts and the database path; false without a project.
    virtual bool current_database(vq_string& first_login, vq_string& second_login,
                                  vq_string& database_path) = 0;
    // The main window, brought to the front when this instance takes a project request.
    virtual HWND main_window() = 0;
    // Kind 3 and 4 on a checked target of this instance, at a point in its client coordinates; the block
    // (kind 3) and the items (kind 4) lie within the received bytes. 1 when it can drop or dropped.
    virtual LRESULT can_drop(HWND target, const std::uint8_t* block, std::size_t size, POINT at);
    virtual LRESULT drop(HWND target, const std::uint8_t* items, std::size_t count, POINT at);
};

// False when the block is not a well-formed request of that kind.
bool decode_project_request(const void* data, std::size_t size,
                            Instance_request_handler::Project_request& request);
bool decode_database_request(const void* data, std::size_t size,
                             Instance_request_handler::Database_request& request);
bool decode_drop_request(const void* data, std::size_t size, Instance_request_handler::Drop_request& request);

// The main frame's WM_COPYDATA answer: 1 accepted, 0 not (unknown kinds and malformed blocks too).
LRESULT answer_instance_request(const COPYDATASTRUCT* data, Instance_request_handler& handler);

// Windows that other instances may name as drop targets, by token.
std::uint32_t register_drop_target(HWND window);
void unregister_drop_target(HWND window);
// The live window of a token; null for unknown tokens and windows that are gone.
HWND drop_target_window(std::uint32_t token);

// Makes the window the foreground window and gives it the focus, across threads when needed.
void bring_window_to_front(HWND window);

namespace detail {
// Whether two paths name the same file (also when one of them is relative or does not exist yet).
bool same_file(const std::string& a, const std::string& b);
} // namespace detail

} // namespace shell
