#include "vqkernel/presentation/presentation_archive.h"

#include <algorithm>

Presentation_archive& presentation_archive = *new Presentation_archive();

void Spreadsheet_presenters_to_call_on_save_handler::add(Spreadsheet_presenter_to_call_on_save* presenter) {
    if (presenter && !contains(presenter))
        m_presenters.push_back(presenter);
}

void Spreadsheet_presenters_to_call_on_save_handler::remove(
    Spreadsheet_presenter_to_call_on_save* presenter) {
    std::erase(m_presenters, presenter);
}

bool Spreadsheet_presenters_to_call_on_save_handler::contains(
    const Spreadsheet_presenter_to_call_on_save* presenter) const noexcept {
    return std::find(m_presenters.begin(), m_presenters.end(), presenter) != m_presenters.end();
}

std::size_t Spreadsheet_presenters_to_call_on_save_handler::call_all() {
    // A copy of the round, each one checked against the list before it is called.
    const std::vector<Spreadsheet_presenter_to_call_on_save*> round = m_presenters;
    std::size_t called = 0;
    for (Spreadsheet_presenter_to_call_on_save* presenter : round) {
        if (!contains(presenter))
            continue;
        presenter->call_on_save();
        ++called;
    }
    return called;
}
