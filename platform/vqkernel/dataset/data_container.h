// Data containers: the objects that show kernel items (a data set's table, a chart tool, a shape
// manager) and register with the kernel to hear, through item-move messages, when those items are
// created, deleted or changed.
#pragma once

#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/fit_binding.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class qCollection;
class qItem;
class qThread;
class qType;

// The fields of an associated item whose changes a container reports as placing ones (kind 1).
class Extra_fields_info {
public:
    explicit Extra_fields_info(int reserved = 0) noexcept { (void)reserved; }
    void add_field(std::string_view name) { m_fields.emplace_back(name); }
    const std::vector<std::string>& fields() const noexcept { return m_fields; }

private:
    std::vector<std::string> m_fields;
};

class Data_container : public CFitClient {
public:
    Data_container();
    ~Data_container() override;
    Data_container(const Data_container&) = delete;
    Data_container& operator=(const Data_container&) = delete;

    // Called by the move-message pass on the registering thread with the container and the head of
    // its messages for that thread.
    virtual void data_changed(Container_info* info, Item_move_message* messages);

    // Until the messages are next forgotten, changes of monitored fields come as "some item changed"
    // (kind 4), so an edit in place does not re-sort the rows.
    void ignore_ordering_fields_changes() noexcept {
        m_ignore_ordering.store(true, std::memory_order_release);
    }
    bool ignores_ordering_fields_changes() const noexcept {
        return m_ignore_ordering.load(std::memory_order_acquire);
    }

    // A container over the items of a type: creation, deletion, and property changes, where changes of
    // `monitored_fields` (property numbers) are kind 1. Registered for the calling kernel thread; under
    // `master` when given.
    Container_info* register_type_container(const qType* type, std::vector<int> monitored_fields,
                                            std::uint16_t id = 0xFFFF, Container_info* master = nullptr);
    // A container over the membership of a collection (kind 4 with the collection's owner).
    Container_info* register_qcollection_container(const qCollection* collection, bool active = true,
                                                   Container_info* master = nullptr);
    // A container over the elements' type of a collection member of `owner_type` (for an item reference,
    // the type the member is named after), reporting changes of the extra fields as kind 1, under the id
    // and owner item given. Registering again with the same owner item and id replaces the earlier one.
    // Null when the member is neither a collection of a type nor a reference named after one.
    Container_info* register_association_container(const qType* owner_type, std::uint16_t member,
                                                   qItem* owner_item, std::uint16_t id,
                                                   const Extra_fields_info* extra, bool active = true,
                                                   Container_info* master = nullptr);
    // Unregisters one container (and the ones under it); null unregisters all of this object's.
    void unregister_container(Container_info* info);
    const std::vector<std::shared_ptr<Container_info>>& containers() const noexcept { return m_containers; }

private:
    friend struct Item_move_messages;
    Container_info* add_container(std::shared_ptr<Container_info> info, Container_info* master);

    std::vector<std::shared_ptr<Container_info>> m_containers;
    std::atomic<bool> m_ignore_ordering{false};
};

// The container of a data set: one registration for its auto collector.
class Tree_data_container : public Data_container {
public:
    // Registers (anew) the container of the collector's source type; monitored fields are the ones the
    // grouping and sorting read. The options item and accumulator are kept for the collector's use.
    Container_info* register_auto_collector_container(std::uint32_t auto_code, const qType* source_type,
                                                      qItem* options_item, const qType* row_type,
                                                      void* accumulator,
                                                      std::vector<int> monitored_fields = {});
    // The fields whose changes place a row anew, when the collector's grouping or sorting changed.
    void set_monitored_fields(std::vector<int> fields);
    // The registration takes the collector's current accumulator (a collector that rebuilt its
    // accumulator for new columns or a new source); nothing while no container is registered.
    void bring_accumulator_up_to_date(void* accumulator) noexcept {
        if (m_auto)
            m_accumulator = accumulator;
    }
    // Drops the auto-collector registration.
    void unregister_container();
    using Data_container::unregister_container;
    Container_info* get_auto_collector_container() const noexcept { return m_auto; }
    std::uint32_t get_auto_code() const noexcept { return m_auto_code; }
    const qType* get_row_type() const noexcept { return m_row_type; }
    void* get_accumulator() const noexcept { return m_accumulator; }

private:
    Container_info* m_auto = nullptr;
    std::uint32_t m_auto_code = 0;
    const qType* m_row_type = nullptr;
    qItemPtr m_options;
    void* m_accumulator = nullptr;
};
