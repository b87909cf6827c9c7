/*
 * Builds located error messages and throws them as plain std::runtime_error, so a handler for
 * BulletMLError, UserError or MSDL::Error does not catch them.
 */
#include "util/error.h"

std::string errorText(const std::string& message, const char* sourceFile, int line) {
    return std::string(sourceFile) + ":" + std::to_string(line) + ": " + message + "\n";
}

void raiseError(const std::string& message, const char* sourceFile, int line) {
    throw std::runtime_error(errorText(message, sourceFile, line));
}

void raiseErrorUnless(bool condition, std::string_view message, const char* sourceFile, int line) {
    if (!condition)
        raiseError(std::string(message), sourceFile, line);
}
