#pragma once
// The patterns the bosses of one game play: loaded at once from the built-in
// action file, an action file or a single pattern file, and handed out one
// new command per request, in list order or by a recorded random draw.
// Owned by the game and rebuilt for every game.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BulletMLParser;
class Enemy;
class EnemyCommand;
class World;

enum class PatternOrder { List, Random };

class ActionSource {
public:
    explicit ActionSource(World& world);  // from the world's settings
    ~ActionSource();

    void rewind() { cursor = 0; }
    // Both give nothing when there is no pattern to give.
    std::unique_ptr<EnemyCommand> nextInList(Enemy& enemy);
    std::unique_ptr<EnemyCommand> drawRandom(Enemy& enemy);
    std::optional<int> lastChosenEntry() const;

    PatternOrder order = PatternOrder::Random;
    std::size_t patternCount() const { return patterns.size(); }
    // The file each listed pattern was loaded from, in list order.
    const std::vector<std::string>& patternFiles() const { return files; }
    const std::vector<std::optional<int>>& patternEntries() const { return entryIndices; }

private:
    void readActionFile(std::FILE* file, const std::string& name);
    void loadSingleFile(const std::string& name);
    void loadXmlLayout(const std::string& name);
    std::unique_ptr<EnemyCommand> commandFor(std::size_t index, Enemy& enemy) const;

    // A ".lua" line of an action file has no document: its entry here is
    // empty and the script is loaded from its file for every boss start.
    World& world;  // not owned: owns the source
    std::vector<std::unique_ptr<BulletMLParser>> patterns;
    std::vector<std::string> files;
    std::size_t cursor = 0;
    int lastChosen = 0;
    std::vector<std::optional<int>> entryIndices;
    bool isLua = false;
    std::string luaFile;
    std::string luaSource;
    int luaFirstLine = 1;  // the file's line luaSource begins on
};
