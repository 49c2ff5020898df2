// The local print service's queues, through libcups: a printout goes to a queue as the PDF file the
// engine writes.
#include "print/Report_engine.h"

#include "win32/win32_dialogs.h"

#include <cups/cups.h>

#include <algorithm>

namespace print {

std::vector<std::string> printer_queues() {
    std::vector<std::string> queues;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance != nullptr)
            continue;
        if (dests[i].is_default)
            queues.insert(queues.begin(), dests[i].name);
        else
            queues.emplace_back(dests[i].name);
    }
    cupsFreeDests(count, dests);
    return queues;
}

bool send_to_queue(const std::string& queue, const std::string& pdf_path, const std::string& title,
                   int copies, std::string& error) {
    if (queue.empty()) {
        error = "no printer queue given";
        return false;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    const std::string copies_text = std::to_string(std::clamp(copies, 1, 999));
    count = cupsAddOption("copies", copies_text.c_str(), count, &options);
    count = cupsAddOption("document-format", "application/pdf", count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), pdf_path.c_str(),
                                   title.empty() ? "Report" : title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0) {
        const char* why = cupsLastErrorString();
        error = "the printer \"" + queue + "\" did not take the job" +
                (why != nullptr ? std::string(": ") + why : "");
        return false;
    }
    return true;
}

namespace {

// The print dialog offers the queues as soon as the engine is loaded.
struct Queues_offered {
    Queues_offered() { win32::set_printer_queues(&printer_queues); }
} g_queues_offered;

} // namespace

} // namespace print
