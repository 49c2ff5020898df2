// The presentation archive's list of spreadsheet presenters that are called when presentations are
// saved: each registered presenter is asked, in the order it was added, to put what it keeps of its
// view (its tree path) into its presentation before the presentations are written.
#pragma once

#include <cstddef>
#include <vector>

// A presenter the save handler calls.
class Spreadsheet_presenter_to_call_on_save {
public:
    virtual void call_on_save() = 0;

protected:
    ~Spreadsheet_presenter_to_call_on_save() = default;
};

class Spreadsheet_presenters_to_call_on_save_handler {
public:
    // At the end of the list; a presenter already listed keeps its place.
    void add(Spreadsheet_presenter_to_call_on_save* presenter);
    // A presenter not listed changes nothing.
    void remove(Spreadsheet_presenter_to_call_on_save* presenter);
    bool contains(const Spreadsheet_presenter_to_call_on_save* presenter) const noexcept;
    std::size_t count() const noexcept { return m_presenters.size(); }
    // Calls every listed presenter in order; a presenter that leaves the list (or makes another leave)
    // during the round is not called after it left. Answers how many were called.
    std::size_t call_all();

private:
    std::vector<Spreadsheet_presenter_to_call_on_save*> m_presenters;
};

class Presentation_archive {
public:
    Spreadsheet_presenters_to_call_on_save_handler& get_presenters_to_call_on_save_handler() noexcept {
        return m_on_save;
    }

private:
    Spreadsheet_presenters_to_call_on_save_handler m_on_save;
};

// The kernel's presentation archive; it lasts as long as the process, so that presenters going at
// exit may still leave its list.
extern Presentation_archive& presentation_archive;
