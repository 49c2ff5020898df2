#include "vqkernel/Data_service.h"

#include <algorithm>

Data_service* qvm_data_service = nullptr;

Data_service::Data_service() {
    if (!qvm_data_service)
        qvm_data_service = this;
}

Data_service::~Data_service() {
    if (qvm_data_service == this)
        qvm_data_service = nullptr;
}

template <class F> void Data_service::tell(F f) {
    // A listener may leave while told.
    const auto listeners = m_listeners;
    for (Data_service_listener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            f(l);
}

void Data_service::on_document_file_loaded(std::uint32_t stamp, long) {
    m_loaded_stamp = stamp;
    m_open = true;
    tell([&](Data_service_listener* l) { l->document_loaded(stamp); });
}

void Data_service::on_document_saved(qThread* thread, long) {
    tell([&](Data_service_listener* l) { l->document_saved(thread); });
}

void Data_service::on_closing_document(qThread* thread, long) {
    tell([&](Data_service_listener* l) { l->document_closing(thread); });
    m_open = false;
    m_messages.clear();
}

void Data_service::on_binary_document_opened(long, long) {
    m_open = true;
    tell([](Data_service_listener* l) { l->binary_document_opened(); });
}

bool Data_service::was_message_send(long, long) {
    auto messages = std::move(m_messages);
    m_messages.clear();
    for (auto& m : messages)
        m();
    return !messages.empty();
}

void Data_service::add_listener(Data_service_listener* listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Data_service::remove_listener(Data_service_listener* listener) {
    std::erase(m_listeners, listener);
}

void Data_service::queue_message(std::function<void()> message) {
    m_messages.push_back(std::move(message));
}
