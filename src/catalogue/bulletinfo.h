#pragma once
// The pattern catalogue: every pattern the player can choose, built once from
// "data/groups.dat", "data/bosses.dat" and the "user/" folder. It owns its
// entries (and their preloaded screenshots); the game owns the catalogue and
// the menus read it. Only the per-player statistics change after building.

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Surface;
class TiXmlElement;

// One catalogue entry: a built-in pattern (fileKey is its key under
// "bosses.d/") or a user file (fileKey is its path under "user/").
struct BulletDescription {
    BulletDescription();
    ~BulletDescription();

    int id = 0;  // catalogue index
    std::string fileKey;
    std::string title;
    std::string description;
    std::string capture;
    std::string group;
    std::unique_ptr<Surface> shotImage;  // only when screenshots are preloaded
    bool hasShot = false;                // "shots/" + fileKey + ".bmp" exists

    // Statistics of the current player.
    int timesStarted = 0;
    int timesEnded = 0;
    int bestScore = 0;

    // Figures of the inspecting computer player, when a record was read.
    bool inspected = false;
    int difficulty = 0;
    int speed = 0;
    int density = 0;
    int aim = 0;
    int tricky = 0;

    bool userDefined = false;
    bool isLua = false;

    // The file the action source loads for this entry.
    std::string patternPath() const;
};

// The file a name opens, if any. fileAsNamed is the name itself, as on a
// file system that tells case apart; a test hands the catalogue a
// case-folding lookup to play one that does not.
using FileLookup = std::optional<std::string> (*)(const std::string& path);
std::optional<std::string> fileAsNamed(const std::string& path);

// What a catalogue is built for beyond the files of its folder: whether the
// screenshots are preloaded, and the pattern this run was opened with, whose
// errors stop the start where another bad file is only skipped, and whose
// name follows its file when the file is renamed after its declared name.
struct CatalogueStart {
    bool preloadShots = false;
    bool fromCommandLine = false;
    std::string& commandLinePattern;  // not owned: the shell's, used only while building
};

class PatternCatalogue {
public:
    // Longest line of "data/bosses.dat" and longest word of
    // "data/groups.dat"; longer ones make the file count as broken.
    static constexpr std::size_t kMaxRecordLine = 999;
    static constexpr std::size_t kMaxGroupWord = 1007;

    // Builds from the files of the current folder; lookup finds the file a
    // renamed one replaces.
    explicit PatternCatalogue(CatalogueStart start, FileLookup lookup = fileAsNamed);
    ~PatternCatalogue();
    PatternCatalogue(const PatternCatalogue&) = delete;
    PatternCatalogue& operator=(const PatternCatalogue&) = delete;

    // The display list: built-in records in file order, then user files.
    const std::vector<std::unique_ptr<BulletDescription>>& entries() const { return ownedEntries; }
    // The same entries by catalogue index (built-in ones sorted by id, then
    // the user files); the game picks patterns by position here.
    const std::vector<BulletDescription*>& entriesById() const { return byId; }
    // Built-in records read, minus one (the all-patterns entry).
    int builtInCount() const { return builtIns; }

    const std::vector<std::string>& groupKeys() const { return keys; }
    const std::string& groupTitle(const std::string& key) const;  // raises for an unknown key
    std::vector<BulletDescription*> entriesOfGroup(const std::string& key) const;  // not owned

    // The position in entriesById, from 1 on, of the first entry whose
    // fileKey occurs in path; none when no entry matches.
    std::optional<int> entryIndexFor(const std::string& path) const;
    // The position in entriesById of the entry whose patternPath() is path.
    std::optional<int> entryIndexOfFile(const std::string& path) const;

    // Loads the statistics of every entry for this player (zeros where the
    // player has none) and saves them back for the same player.
    void setPlayer(const std::string& name);
    // The files that could not be written; empty when all were.
    std::vector<std::string> saveStatistics() const;
    const std::string& getPlayerName() const { return playerName; }

private:
    void readGroups();
    void readBuiltIns(bool preloadShots);
    void readUserFolder(const CatalogueStart& start, int& count);
    bool replaceUserEntry(std::size_t firstUser, std::unique_ptr<BulletDescription>& entry,
                          std::set<std::string>& renamedTo);
    std::unique_ptr<BulletDescription> readUserBmlOrSkip(const std::string& path, const CatalogueStart& start);
    std::unique_ptr<BulletDescription> readUserBml(const std::string& path, const CatalogueStart& start);
    void readXmlLayout(BulletDescription& entry, const CatalogueStart& start);

    std::vector<std::unique_ptr<BulletDescription>> ownedEntries;
    std::vector<BulletDescription*> byId;  // not owned: point into ownedEntries
    int builtIns = 0;
    std::vector<std::string> keys;
    std::map<std::string, std::string> titles;
    std::string playerName;
    FileLookup fileLookup;
};

// The built-in records of a "data/bosses.dat" text, in file order, up to the
// record that ends the list; nothing beside them is looked up. A record that
// does not read throws "boss data file is broken in line " + its number.
std::vector<std::unique_ptr<BulletDescription>> readBuiltInRecords(std::istream& in);

// The built-in action file "bosses.d/main.act" for these records.
std::string builtInActionFile(const std::vector<std::unique_ptr<BulletDescription>>& records);

// Why a ".bml" may not be renamed after the "filename" its layout declares,
// as the text after "<file>: "; none when it may. The game and the lint both
// ask here.
std::optional<std::string> declaredNameRefusal(const std::string& declared);

// The text of a layout's element: its first text child, empty when it has
// none.
std::string textOf(const TiXmlElement& element);
