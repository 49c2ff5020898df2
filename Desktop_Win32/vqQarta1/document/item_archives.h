// A request-and-response exchange over memory blocks through which a party asks a project for the
// data of its items: a request says which items are wanted (all of them, or by id), the response
// carries them. Numbers are little-endian 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CRureVevDoc;

enum : std::int32_t { item_request_all = 1, item_request_value = 2, item_request_by_ids = 3 };

// The id tables of a request by ids: table 2 carries a value per id.
struct Item_id_tables {
    std::map<std::uint64_t, bool> first;              // id, "has no value" (every id read from a request)
    std::map<std::uint64_t, std::int32_t> with_value; // id, value
    std::map<std::uint64_t, bool> third;
};

// The response to a request block: none for kind 2, an unknown kind or a damaged block (then
// `error` says why).
std::optional<std::vector<std::uint8_t>> apply_item_archive_request(CRureVevDoc* document,
                                                                    const std::uint8_t* block,
                                                                    std::size_t length,
                                                                    std::string* error = nullptr);
// The same for a prepared block.
std::optional<std::vector<std::uint8_t>> apply_item_archive_request(CRureVevDoc* document,
                                                                    const std::vector<std::uint8_t>& block,
                                                                    std::string* error = nullptr);
// A request of kind 1, 2 or 3 made and applied to the document: its response (none for kind 2).
std::optional<std::vector<std::uint8_t>> request_all_items(CRureVevDoc* document);
std::optional<std::vector<std::uint8_t>> request_with_value(CRureVevDoc* document, std::int32_t value);
std::optional<std::vector<std::uint8_t>> request_items_by_ids(CRureVevDoc* document,
                                                              const Item_id_tables& tables);

// The kind of a response (and, for kind 2, its value); 0 for an empty or damaged block.
std::int32_t read_item_archive_response(const std::uint8_t* block, std::size_t length,
                                        std::int32_t* value = nullptr);

std::vector<std::uint8_t> make_all_items_request();
std::vector<std::uint8_t> make_value_request(std::int32_t value);
std::vector<std::uint8_t> make_items_by_ids_request(const Item_id_tables& tables);
