#pragma once
// The few Windows services the game uses, behind one small layer so that the
// game builds and runs elsewhere too.

#include <filesystem>
#include <optional>
#include <string>

// The command registered for ".bml" files by setup, or nothing when there is
// no association (always nothing outside Windows).
std::optional<std::string> readAssociationCommand();

// The folder of the program named by a registered command: one leading quote
// is skipped and the text is cut before its last backslash (a text without a
// backslash is used whole).
std::string folderOfCommand(const std::string& command);

// The installed program's folder: on Windows from the association, elsewhere
// the folder of the running program itself; nothing when it cannot be told.
std::optional<std::string> programFolder();

// File names as the game holds them, in the system's narrow encoding (code
// page 932 on a Japanese Windows, the same as its texts), to and from
// std::filesystem paths. On Windows the library takes narrow names for
// UTF-8, while fopen and the rest take them in the code page, so a name
// with Japanese in it must be converted on its way through; elsewhere names
// are bytes and pass unchanged.
std::filesystem::path pathOfName(const std::string& name);
std::string nameOfPath(const std::filesystem::path& path);

// Moves into the installed program's folder, so that a game started on a
// file from anywhere finds its data; a failed change is ignored and the game
// runs where it was started.
void enterProgramFolder();
