#pragma once
// The error classes that carry one message text, and the two functions with
// which any module raises a runtime error naming its source file and line.

#include <stdexcept>
#include <string>
#include <string_view>

class BulletMLError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace MSDL {
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace MSDL

// Text is source file (no extension), ":", line, ": ", message, line break.
std::string errorText(const std::string& message, const char* sourceFile, int line);

[[noreturn]] void raiseError(const std::string& message, const char* sourceFile, int line);
// Takes a view so that a passing check, often on a per-turn path, builds no
// string: the text is only made when the error is raised.
void raiseErrorUnless(bool condition, std::string_view message, const char* sourceFile, int line);
