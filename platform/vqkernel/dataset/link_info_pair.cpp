#include "vqkernel/dataset/link_info_pair.h"

#include <algorithm>

Link_connector::~Link_connector() {
    while (!m_records.empty()) {
        Link_info_pair* record = m_records.back();
        m_records.pop_back();
        if (record->start_connector == this)
            record->detach(true);
        if (record->end_connector == this)
            record->detach(false);
    }
}

void Link_connector::append(Link_info_pair* record) {
    if (record)
        m_records.push_back(record);
}

bool Link_connector::remove(const Link_info_pair* record) noexcept {
    const auto at = std::find(m_records.begin(), m_records.end(), record);
    if (at == m_records.end())
        return false;
    m_records.erase(at);
    return true;
}

Link_info_pair::~Link_info_pair() {
    detach(true);
    detach(false);
}

void Link_info_pair::detach(bool start_side) noexcept {
    Link_connector*& connector = start_side ? start_connector : end_connector;
    if (!connector)
        return;
    connector->remove(this);
    connector = nullptr;
    flags &= ~(start_side ? flag_start_shown : flag_end_shown);
}
