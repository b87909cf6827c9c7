// fontconv FULL.bdf HALF.bdf OUT.f1b: builds the game's packed font file from
// a square-celled JIS X 0208 BDF font and a half-width JIS X 0201 one.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "fontconv.h"

namespace {

BdfFont readBdfFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    return readBdf(in, path);
}

// Written beside the target and renamed, so a failed run never leaves a
// truncated font where the build expects a finished one.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    // std::rename will not replace an existing file on Windows, where the
    // Windows build runs this tool too; the filesystem rename does.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: fontconv FULL.bdf HALF.bdf OUT.f1b\n";
        return 2;
    }
    try {
        const BdfFont full = readBdfFile(argv[1]);
        const BdfFont half = readBdfFile(argv[2]);
        const std::vector<unsigned char> table = buildGlyphTable(full, half);
        const std::vector<unsigned char> file = fontFileBytes(full.boxHeight, table);
        writeFile(argv[3], file);
        std::cout << "fontconv: " << argv[3] << ": " << full.glyphs.size() << " + "
                  << half.glyphs.size() << " glyphs, " << table.size() << " bytes packed into "
                  << file.size() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "fontconv: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
