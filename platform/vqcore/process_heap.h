// The main heap of a program that builds its whole model in memory as it opens a project.
#pragma once

#include <cstddef>

namespace vq_heap {

struct Tuning {
    bool applied = false;          // false where the allocator or the system offers none of it
    std::size_t large_pages = 0;   // bytes of the heap that take large pages as they are first used
};

// Called once, first thing in the process (before the application object is made). Blocks up to 32 MB
// come from the heap rather than a mapping each, the heap grows 64 MB at a time, and that room takes
// large pages as it fills, where the system gives them on request: a page fault then brings 2 MB instead
// of 4 KB. Opening a project fills tens of megabytes at once, and on a virtual machine each fault costs
// tens of microseconds; a PDF printout passes every page through two 16 MB buffers, which the heap then
// keeps rather than growing and trimming itself for each page. Only memory the program writes becomes
// resident, as before. With Heap_growth::gradual the room starts on small pages, none of it written
// yet, until expect_heap_growth asks for large pages: a start that makes many small blocks over a few
// megabytes then clears and keeps only the pages it writes.
enum class Heap_growth { bulk, gradual };
Tuning tune_process_heap(Heap_growth start = Heap_growth::bulk);

// What the process heap's free room, above what it holds now, is for. A project's open fills tens of
// megabytes at once: the room takes large pages (as tuned). Once the project is open, what the planner
// does grows the heap a little at a time, and a large page would make 2 MB resident for the first
// bytes written in it: the room takes small pages, and the large pages in use stay. Nothing where the
// heap was not tuned. Answers the bytes of room the advice went to.
std::size_t expect_heap_growth(Heap_growth growth);

// Gives the system back the pages of the heap's free blocks, keeping the room the heap grows by. A
// project's load frees its own copies (the file's bytes, the decoded list, the indexes) when its
// items are made; what the open builds next does not fill all of that room, which would stay resident
// beside the project for as long as the process runs. Called once the load's copies are gone; nothing
// is given back unless the free blocks below the heap's top come to `at_least` bytes. True when any
// page went back.
bool give_back_free_pages(std::size_t at_least = 0);

// Called first thing in a thread that builds much (a data set's collector): the heap the allocator
// gives the thread takes large pages as it fills, as the process heap does. False where there is
// nothing to tune (the process heap untuned, or the thread sharing a heap that is already in use).
bool tune_thread_heap();

} // namespace vq_heap
