// The key configuration file.
#include <cstdint>
#include <sstream>
#include <string>

#include "common.h"
#include "input/keyconf.h"
#include "util/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeFile("key.conf", std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream log;
    try {
        // Only std::runtime_error counts as a refused file; an unrelated exception type leaves the
        // harness and ends the run as a finding. The loaded configuration itself is simply
        // dropped.
        auto input = MSDL::loadKeyConfiguration("key.conf", &log);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
