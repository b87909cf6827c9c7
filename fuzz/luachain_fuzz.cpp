// A Lua pattern made of a short head, one piece repeated many times and a
// tail, played as lua_fuzz plays its input: the long "or" and "elseif"
// chains, deep nests and many-term expressions whose cost grows with their
// length, which a fuzzer's short inputs never reach by themselves. The
// input's first two bytes are the count of pieces (big-endian), the rest
// the head, the piece and the tail joined by the byte 0x1E; the count may
// take the script past what is compiled at once.
#include <cstdint>
#include <string>
#include <vector>

#include "luaplay.h"

namespace {

// Twice what Lua compiles at once: both sides of the cap are reached.
constexpr std::size_t kMostScript = 2 * ScriptBounds::kCompiledBytes;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::prepareLuaGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t count = static_cast<std::size_t>(data[0]) << 8 | data[1];
    const std::vector<std::string> parts = fuzzing::splitInput(data + 2, size - 2, 3);
    const std::string piece = parts.size() > 1 ? parts[1] : std::string();
    std::string script = parts[0];
    for (std::size_t i = 0; i < count && !piece.empty() && script.size() + piece.size() <= kMostScript; ++i)
        script += piece;
    if (parts.size() > 2)
        script += parts[2];
    fuzzing::playLuaScript(script);
    return 0;
}
