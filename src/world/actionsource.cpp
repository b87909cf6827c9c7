#include "world/actionsource.h"

#include <tinyxml.h>

#include <cstdio>
#include <sstream>

#include "bulletml/parser_tinyxml.h"
#include "bulletml/xmlload.h"
#include "catalogue/bulletinfo.h"
#include "platform/platform.h"
#include "util/bmlline.h"
#include "util/error.h"
#include "util/filename.h"
#include "util/folders.h"
#include "util/regularfile.h"
#include "world/enemycommand.h"
#include "world/enemycommandlua.h"
#include "world/replay.h"
#include "world/world.h"

namespace {

template <class... Source>
std::unique_ptr<BulletMLParser> loadPattern(Source&&... source) {
    auto parser = std::make_unique<BulletMLParserTinyXML>(std::forward<Source>(source)...);
    parser->load();
    return parser;
}

// One line of an action file, without its line break; false at the end.
bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    return c != EOF || !line.empty();
}

std::string extensionOf(const std::string& name) {
    std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool isLuaFile(const std::string& name) {
    const std::string ext = extensionOf(name);
    return ext == ".lua" || ext == ".LUA";
}

// A file an action file names, or the action file itself: one that is
// there but no plain file of a pattern's size is refused with what it is,
// one that is not there with the game's old words.
FilePtr openPatternFile(const std::string& name, const std::string& notFound) {
    FileCheck check;
    FilePtr file = openRegularFile(name, kMaxPatternFileBytes, check);
    if (file == nullptr && check.refused())
        raiseError(name + ": " + check.why, "enemy", __LINE__);
    if (file == nullptr)
        raiseError(notFound, "enemy", __LINE__);
    return file;
}

}  // namespace

ActionSource::ActionSource(World& world_) : world(world_) {
    const PlaySettings& conf = world.settings();
    if (conf.actionKind == ActionKind::BuiltIns) {
        readActionFile(openPatternFile("bosses.d/main.act", "bosses.d/main.act: action File not Found!\n").get(),
                       "bosses.d/main.act");
    } else if (conf.actionKind == ActionKind::ActionFile) {
        readActionFile(openPatternFile(conf.actionFile, conf.actionFile + "action File not Found!\n").get(),
                       conf.actionFile);
    } else {
        loadSingleFile(conf.actionFile);
    }
    cursor = 0;
}

ActionSource::~ActionSource() = default;

// Only the first word of a line counts, and a "#" in it starts a comment.
// "Commands" takes its order from the second word, which is not stripped of
// comments: "Random#x" is an unknown order. An action file opened by
// double-click is a stranger's: it may list only patterns of the game
// folder, never a file elsewhere on the disk, which its messages would
// quote.
void ActionSource::readActionFile(std::FILE* file, const std::string& name) {
    const std::vector<std::string> folders = gameFolders();
    std::string line;
    while (readLine(file, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        std::string::size_type hash = word.find('#');
        if (hash != std::string::npos)
            word.erase(hash);
        if (word.empty())
            continue;
        if (word == "Commands") {
            std::string how;
            words >> how;
            if (how == "List")
                order = PatternOrder::List;
            else if (how == "Random")
                order = PatternOrder::Random;
            else
                raiseError("Unknown \"Commands\" argument" + how, "enemy", __LINE__);
            continue;
        }
        if (!liesWithin(word, folders))
            throw UserError(name + ": " + word +
                            " lies outside the game folder; an action file lists patterns of the game folder only");
        if (isLuaFile(word)) {
            // Checked now, so that a missing script fails at the start of the
            // game like a missing document does, not when a boss draws it.
            openPatternFile(word, word + ": lua File not Found!\n");
            patterns.push_back(nullptr);
        } else {
            patterns.push_back(loadPattern(word));
        }
        files.push_back(word);
        const PatternCatalogue* catalogue = world.getCatalogue();
        entryIndices.push_back(catalogue != nullptr ? catalogue->entryIndexFor(word) : std::nullopt);
    }
}

void ActionSource::loadSingleFile(const std::string& name) {
    std::string ext = extensionOf(name);
    if (isLuaFile(name)) {
        isLua = true;
        luaFile = name;
        return;
    }
    if (ext != ".bml" && ext != ".BML") {
        patterns.push_back(loadPattern(name));
        files.push_back(name);
        return;
    }
    FilePtr file = openPatternFile(name, name + ": bml File not Found!\n");
    std::string line;
    int rows = 0;
    readBmlLine(file.get(), line, &rows);
    if (line.compare(0, 5, "<?xml") == 0) {
        loadXmlLayout(name);
        return;
    }
    // Header layout: group, title, description and capture, then the document.
    for (int i = 0; i < 3; ++i)
        if (!readBmlLine(file.get(), line, &rows))
            throw UserError(name + ": too short bml file");
    // The document is the rest of the open file; the parser closes it.
    patterns.push_back(loadPattern(file.release(), name, rows));
    files.push_back(name);
}

void ActionSource::loadXmlLayout(const std::string& name) {
    std::unique_ptr<TiXmlDocument> document = loadXmlFile(name);
    TiXmlElement* root = document->FirstChildElement();
    if (root == nullptr)
        raiseError(name + ": <barrage> not found", "enemy", __LINE__);
    for (TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (child->ValueStr() == "bulletml") {
            patterns.push_back(loadPattern(static_cast<const TiXmlElement*>(child), name));
            files.push_back(name);
            return;
        }
        if (child->ValueStr() == "lua") {
            const char* text = child->GetText();
            luaSource = text != nullptr ? text : "";
            // Lua's line numbers are the file's own, as the lint counts them.
            luaFirstLine = child->Row();
            isLua = true;
            luaFile = name;
            return;
        }
    }
    raiseError(name + ": <bulletml> or <lua> not found", "enemy", __LINE__);
}

std::unique_ptr<EnemyCommand> ActionSource::nextInList(Enemy& enemy) {
    if (patterns.empty())
        return nullptr;
    const std::size_t taken = cursor;
    cursor = (cursor + 1) % patterns.size();
    return commandFor(taken, enemy);
}

std::unique_ptr<EnemyCommand> ActionSource::commandFor(std::size_t index, Enemy& enemy) const {
    if (patterns[index] == nullptr)
        return std::make_unique<EnemyCommandLua>(world, files[index], enemy);
    return std::make_unique<EnemyCommandBulletML>(world, *patterns[index], enemy);
}

// One number of the recorded stream is drawn even when there is one pattern,
// so a replay stays in step. During playback the recorded catalogue size may
// exceed what is loaded: an index past the list builds nothing.
std::unique_ptr<EnemyCommand> ActionSource::drawRandom(Enemy& enemy) {
    if (isLua && luaSource.empty())
        return std::make_unique<EnemyCommandLua>(world, luaFile, enemy);
    if (isLua)
        return std::make_unique<EnemyCommandLua>(world, luaFile, luaSource, enemy, luaFirstLine);
    int n = static_cast<int>(patterns.size());
    if (world.settings().replayPlayback && n != 1)
        n = world.getRecorder().getCatalogueSize();
    lastChosen = world.getRecorder().randomInt(n);
    if (lastChosen < 0 || static_cast<std::size_t>(lastChosen) >= patterns.size())
        return nullptr;
    return commandFor(static_cast<std::size_t>(lastChosen), enemy);
}

std::optional<int> ActionSource::lastChosenEntry() const {
    if (lastChosen < 0 || static_cast<std::size_t>(lastChosen) >= entryIndices.size())
        return std::nullopt;
    return entryIndices[static_cast<std::size_t>(lastChosen)];
}
