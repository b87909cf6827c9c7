// The key configuration file.
#include <cstdint>
#include <sstream>
#include <string>

#include "common.h"
#include "input/joystick.h"
#include "input/keyconf.h"
#include "util/error.h"

namespace {

// No device is opened: a joystick word binds nothing, as on a machine with
// none, and the rest of the file is still read.
class NoJoysticks : public MSDL::JoystickDriver {
public:
    bool isInitialised() override { return true; }
    void initialise() override {}
    std::unique_ptr<MSDL::Joystick> open(int) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeFile("key.conf", std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream log;
    MSDL::JoystickMgr joysticks(std::make_unique<NoJoysticks>(), &log);
    try {
        auto input = MSDL::loadKeyConfiguration("key.conf", joysticks, &log);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
