// The report engine printing the seven columns of "Activities list" for 10,000 rows to a PDF file:
// pages are composed and written one at a time (goal: 1.5 s; the resident memory after the printout
// is reported beside the time, and stays near the start's however many pages there are).
#include "print/Report_engine.h"

#include "bench_tuned_heap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class Activity_rows : public CReportDatabase {
public:
    explicit Activity_rows(int rows) : m_rows(rows) {}
    int GetRowCount() override { return m_rows; }
    std::string GetField(int row, int column) override {
        switch (column) {
        case 0:
            return "A" + std::to_string(row + 1);
        case 1:
            return "Activity " + std::to_string(row + 1) + " of the ring road";
        case 2:
            return "03/0" + std::to_string(row % 9 + 1) + "/2027";
        case 3:
            return "17/0" + std::to_string(row % 9 + 1) + "/2027";
        case 4:
            return "Km " + std::to_string(row % 6);
        case 5:
            return "Km " + std::to_string(row % 6 + 1);
        default:
            return std::to_string(row % 101);
        }
    }

private:
    int m_rows;
};

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return 0;
}

void BM_PrintTenThousandActivitiesToPdf(benchmark::State& state) {
    CReport report;
    report.SetDefinition("title \"Activities list\"\ncolumn \"Code\" Code 18\ncolumn \"Name\" Name 56\n"
                         "column \"Start\" Start 24\ncolumn \"End\" End 24\ncolumn \"Start location\" "
                         "StartLocation 26\ncolumn \"End location\" EndLocation 26\ncolumn \"Progress\" "
                         "Progress 16\n");
    Activity_rows rows(10000);
    CReporter reporter;
    CPrinter printer;
    CDLLPaper paper;
    reporter.SetReport(&report);
    reporter.SetPrinter(&printer);
    printer.SetPaper(&paper);
    rows.SetReport(&report);
    reporter.SetDatabase(&rows);
    const auto file =
        std::filesystem::temp_directory_path() / ("vq-report-bench-" + std::to_string(::getpid()) + ".pdf");
    int pages = 0;
    for (auto _ : state) {
        std::string error;
        pages = printer.PrintPdf(file.string(), 0, -1, error);
        if (pages == 0)
            state.SkipWithError(error.c_str());
    }
    state.counters["pages"] = pages;
    state.counters["rss_MB"] = static_cast<double>(resident_kb()) / 1024.0;
    std::error_code ec;
    state.counters["pdf_KB"] = static_cast<double>(std::filesystem::file_size(file, ec)) / 1024.0;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_PrintTenThousandActivitiesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The heap as the program sets it up before it prints.
int main(int argc, char** argv) {
    return bench::run_over_tuned_heap(argc, argv);
}
