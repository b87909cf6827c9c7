// The settings map: read a settings file, read every setting of it as the
// game does, write it back, read it again.
#include <cstdint>
#include <sstream>
#include <string>

#include "common.h"
#include "util/confmap.h"
#include "util/settingtable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeFile("fuzz.conf", std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream log;
    ConfMap map;
    generateConfMap(&log, "fuzz.conf", map);
    ConfMap settings = map;
    for (const Setting& setting : settingTable()) {
        // What a setting reads as is always one of its values.
        const std::string text = readSetting(settings, setting.key, "fuzz.conf", &log);
        if (settingValueProblem(setting, text))
            __builtin_trap();
    }
    if (saveConfMap(&log, "again.conf", map)) {
        ConfMap again;
        generateConfMap(&log, "again.conf", again);
    }
    return 0;
}
