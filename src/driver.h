#pragma once
// The top of the program: the round loop, the error dispatch that turns any
// escaping exception into log lines, the error screen and exit status 1.

#include <string>
#include <vector>

class Game;

struct ErrorScreenLine {
    std::string text;
    int y;
};

// The message broken after every ": " (the colon stays with its piece, the
// space begins the next), with the rows the error screen draws them at.
// Line ends at the end of a piece are left out.
std::vector<ErrorScreenLine> errorMessageLines(const std::string& message);

// Draws the error on the whole screen of game and waits for a fresh press.
void showErrorScreen(Game& game, const std::string& message, const std::string& kind);

// Runs the whole program once the folder is chosen; returns the exit status.
int runTorvex(int argc, char** argv);
