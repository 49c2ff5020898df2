// The on-open programs content: any bytes are either refused with an error or read into texts that write
// back to the very same bytes (the layout has one spelling per list).
#include "fuzz_support.h"

#include "vqkernel/CVQSuperDoc.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<std::string> programs{"kept"};
    std::string error;
    if (!kernel::storage::decode_on_open_programs(bytes, programs, error)) {
        if (error.empty())
            fuzz::fail("refused without an error text");
        if (programs != std::vector<std::string>{"kept"})
            fuzz::fail("a refused content changed the programs");
        return 0;
    }
    if (kernel::storage::encode_on_open_programs(programs) != bytes)
        fuzz::fail("programs read do not write back to the same bytes");
    return 0;
}
