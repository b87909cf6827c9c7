// A Lua pattern, the input itself, played as the game plays one.
#include <cstdint>
#include <string>

#include "luaplay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::prepareLuaGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::playLuaScript(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
