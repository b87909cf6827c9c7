// An item file, the description of a settings page: read it, as the
// CONFIG page and a pattern's options page do.
#include <cstdint>
#include <string>

#include "common.h"
#include "select/itemfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeFile("fuzz.dat", std::string(reinterpret_cast<const char*>(data), size));
    try {
        const ItemTable table = readItemFile("fuzz.dat");
        (void)table;
    } catch (const std::runtime_error&) {
    }
    return 0;
}
