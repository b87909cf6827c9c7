#pragma once
// Small helpers the test programs share.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

namespace testing_support {

// A fresh folder under the test's scratch folder that the test runs in; the
// previous working folder comes back when it goes out of scope.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        char* old = getcwd(nullptr, 0);
        previous = old;
        std::free(old);
        path = previous + "/" + name;
        std::string command = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
        if (std::system(command.c_str()) != 0 || chdir(path.c_str()) != 0)
            std::abort();
    }
    ~ScratchFolder() { (void)!chdir(previous.c_str()); }
    std::string path;

private:
    std::string previous;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sprays bullets in random directions at random speeds: every turn draws
// from the recorded stream, through $rand and through the bullet density.
inline const std::pair<std::string, std::string> kSpray{
    "spray.xml",
    "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\">\n"
    "<repeat><times>100000</times><action>\n"
    "<fire><direction type=\"absolute\">$rand*360</direction><speed>0.5+$rand</speed><bullet/></fire>\n"
    "<wait>1+$rand*2</wait>\n"
    "</action></repeat>\n</action>\n</bulletml>\n"};

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace testing_support
