// The kernel's data service: told by the document when a project file was loaded, saved, opened as a
// binary document or is closing, and passes these events on to the kernel services registered with it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class qThread;

// A kernel service that wants the document events.
class Data_service_listener {
public:
    virtual ~Data_service_listener() = default;
    virtual void document_loaded(std::uint32_t /*stamp*/) {}
    virtual void document_saved(qThread* /*thread*/) {}
    virtual void document_closing(qThread* /*thread*/) {}
    virtual void binary_document_opened() {}
};

class Data_service {
public:
    // The first data service made becomes qvm_data_service.
    Data_service();
    virtual ~Data_service();
    Data_service(const Data_service&) = delete;
    Data_service& operator=(const Data_service&) = delete;

    virtual void on_document_file_loaded(std::uint32_t stamp, long reserved);
    virtual void on_document_saved(qThread* thread, long reserved);
    virtual void on_closing_document(qThread* thread, long reserved);
    virtual void on_binary_document_opened(long, long);
    // Sends the messages services queued for the document; true when there were any.
    virtual bool was_message_send(long, long);

    void add_listener(Data_service_listener* listener);
    void remove_listener(Data_service_listener* listener);
    void queue_message(std::function<void()> message);

    std::uint32_t loaded_stamp() const noexcept { return m_loaded_stamp; }
    bool is_document_open() const noexcept { return m_open; }

private:
    template <class F> void tell(F f);

    std::vector<Data_service_listener*> m_listeners;
    std::vector<std::function<void()>> m_messages;
    std::uint32_t m_loaded_stamp = 0;
    bool m_open = false;
};

extern Data_service* qvm_data_service;
