#include "catalogue/bulletinfo.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "bulletml/xmlload.h"
#include "catalogue/dir_ite.h"
#include "media/surface.h"
#include "platform/platform.h"
#include "util/bmlline.h"
#include "util/error.h"
#include "util/folders.h"
#include "util/regularfile.h"
#include "util/replacefile.h"
#include "util/sjis.h"

namespace {

// The game's one depth-checked loader: a hostile downloaded file meets an
// error instead of overflowing the stack.
std::unique_ptr<TiXmlDocument> loadXmlDocument(const std::string& path) { return loadXmlFile(path); }

// The game's own data beside the program: whole, or the error that ends
// the start, naming the file and what it is.
std::string readDataFile(const std::string& path, int line) {
    FileRead read = readRegularFile(path, kMaxDataFileBytes);
    if (read.check.refused())
        raiseError(path + ": " + read.check.why, "bulletinfo", line);
    if (!read.whole())
        raiseError(path + " is not found.", "bulletinfo", line);
    return std::move(read.bytes);
}

// "Ends with" for user file names means the first occurrence of the suffix
// is at the end, so "a.xml.bak.xml" is not a pattern file.
bool endsWithSuffix(const std::string& path, const std::string& suffix) {
    std::string::size_type at = path.find(suffix);
    return at != std::string::npos && at + suffix.size() == path.size();
}

// Cuts a ":lua" marker off a group key; true when there was one.
bool cutLuaMarker(std::string& group) {
    std::string::size_type at = group.find(":lua");
    if (at == std::string::npos)
        return false;
    group.erase(at);
    return true;
}

enum class LineRead { Line, End, TooLong };

// One line of "data/bosses.dat" without its line end (LF or CR LF). Reading
// stops as soon as the line is known to be too long, so a hostile file costs
// no more than the limit.
LineRead readRecordLine(std::istream& in, std::string& line) {
    line.clear();
    int c;
    while ((c = in.get()) != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        if (line.size() > PatternCatalogue::kMaxRecordLine + 1)
            return LineRead::TooLong;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > PatternCatalogue::kMaxRecordLine)
        return LineRead::TooLong;
    return c == EOF && line.empty() ? LineRead::End : LineRead::Line;
}

// The whole line must be one decimal integer, blanks around it allowed.
bool parseId(const std::string& line, int& id) {
    std::istringstream in(line);
    if (!(in >> id))
        return false;
    in >> std::ws;
    return in.eof();
}


// Room for the folders around "user/" within the 260 characters that many
// Windows programs still take as a path's limit.
constexpr std::size_t kMaxDeclaredNameBytes = 120;

// Windows opens a device for these names whatever the extension or folder
// ("user/CON.bml" is the console), on every drive. A pattern carrying one
// would work only on other systems, so it is refused everywhere.
bool isDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// The "filename" of a downloaded ".bml" becomes a path the game renames a
// file to, so it may only name a file directly in "user/": no separators
// (a Shift-JIS trail byte 0x5C is part of its character, not a "\"), no
// "..", no drive colon, no control characters, no cut-off character, no
// device name, and short enough for every file system. The characters
// Windows keeps out of names (< > " | ? *) are refused everywhere, so that
// a pattern does not rename on one system and fail at every start on another.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxDeclaredNameBytes || name.find("..") != std::string::npos ||
        isDeviceName(name))
        return false;
    for (std::size_t i = 0, length = 1; i < name.size(); i += length) {
        auto c = static_cast<unsigned char>(name[i]);
        length = shiftJisCharLength(name, i);
        if (length == 2)
            continue;
        if (isShiftJisLeadByte(c) || c < 0x20 || c == 0x7F || std::strchr("/\\:<>\"|?*", c) != nullptr)
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> fileAsNamed(const std::string& path) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(pathOfName(path), error)))
        return path;
    return std::nullopt;
}

std::optional<std::string> declaredNameRefusal(const std::string& declared) {
    if (isPlainFileName(declared))
        return std::nullopt;
    return "filename \"" + declared + "\" is refused: it must name a file directly in user/";
}

std::string textOf(const TiXmlElement& element) {
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        if (const TiXmlText* text = child->ToText())
            return text->ValueStr();
    return std::string();
}

namespace {

// A downloaded file may replace one of the same name, as a newer version of
// it would; it may not reach outside the folder.
void renameAfterDeclaredName(BulletDescription& entry, const std::string& declared, const CatalogueStart& start,
                             FileLookup fileLookup) {
    if (const auto refusal = declaredNameRefusal(declared))
        throw UserError(entry.fileKey + ": " + *refusal);
    const std::string newPath = "user/" + nameOfText(declared) + ".bml";
    if (newPath == entry.fileKey)
        return;
    std::cout << "rename " << entry.fileKey << " to " << newPath << std::endl;
    // Where names ignore case, "Wave" may name the very file being renamed;
    // removing it first would lose the pattern, so it is renamed in place.
    const std::optional<std::string> target = fileLookup(newPath);
    std::error_code error;
    if (target && !std::filesystem::equivalent(pathOfName(*target), pathOfName(entry.fileKey), error) && removeFile(*target) != 0) {
        std::perror("remove failed in BulletDescription");
        raiseError("remove " + newPath + " failed", "bulletinfo", 150);
    }
    if (renameFile(entry.fileKey, newPath) != 0) {
        std::perror("rename failed in BulletDescription");
        raiseError("rename " + entry.fileKey + " to " + newPath + " failed", "bulletinfo", 156);
    }
    if (start.commandLinePattern == entry.fileKey)
        start.commandLinePattern = newPath;
    entry.fileKey = newPath;
}

std::string statisticsPath(const std::string& player, const BulletDescription& entry) {
    return "save/" + player + entry.fileKey + ".dat";
}

// One six-line record, or none when it ends the list (empty first or sixth
// line). Any failure is thrown; the caller names the record.
std::unique_ptr<BulletDescription> readRecord(std::istream& in) {
    std::string lines[6];
    for (int i = 0; i < 6; ++i) {
        if (readRecordLine(in, lines[i]) == LineRead::TooLong)
            throw std::length_error("line too long");
        if (i == 0 && lines[0].empty())
            return nullptr;
    }
    auto entry = std::make_unique<BulletDescription>();
    if (!parseId(lines[0], entry->id))
        throw std::invalid_argument("id is no integer");
    if (lines[5].empty())
        return nullptr;
    entry->group = lines[1];
    entry->fileKey = lines[2];
    entry->title = lines[3];
    entry->description = lines[4];
    entry->capture = lines[5];
    entry->isLua = cutLuaMarker(entry->group);
    return entry;
}

// What lies beside a record: its screenshot and its inspection figures.
void findRecordFiles(BulletDescription& entry, bool preloadShots) {
    // The all-patterns entry "main" has no screenshot of its own.
    if (entry.fileKey != "main" && !entry.fileKey.empty()) {
        const std::string shot = "shots/" + entry.fileKey + ".bmp";
        if (opensAsRegularFile(shot)) {
            entry.hasShot = true;
            if (preloadShots)
                entry.shotImage = std::make_unique<Surface>(shot);
        } else {
            std::cerr << "warn: " << shot << " not found." << std::endl;
        }
    }
    // The words before the figures are not checked; a figure that does not
    // read is 0.
    const FileRead read = readRegularFile("inspection/" + entry.fileKey + ".dat", kMaxSettingsFileBytes);
    std::istringstream inspection(read.bytes);
    if (read.whole()) {
        entry.inspected = true;
        std::string word;
        for (int* figure : {&entry.difficulty, &entry.density, &entry.speed, &entry.aim, &entry.tricky})
            if (!(inspection >> word >> *figure))
                break;
    }
}

[[noreturn]] void brokenRecord(std::size_t count) {
    throw std::runtime_error("boss data file is broken in line " + std::to_string(count));
}

bool byIdOrder(const BulletDescription* a, const BulletDescription* b) { return a->id < b->id; }

// The menus and the replays find a pattern by its id as a position, so the
// ids must run from 0 without a gap or a repeat.
void checkIdsRunFromZero(const std::vector<std::unique_ptr<BulletDescription>>& records) {
    std::vector<const BulletDescription*> sorted;
    for (const auto& record : records)
        sorted.push_back(record.get());
    std::stable_sort(sorted.begin(), sorted.end(), byIdOrder);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const int id = sorted[i]->id;
        if (id == static_cast<int>(i))
            continue;
        const std::size_t record =
            std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.get() == sorted[i]; }) -
            records.begin();
        const std::string why = id < 0                       ? " is below 0"
                                : id < static_cast<int>(i) ? " is given twice"
                                                           : " leaves id " + std::to_string(i) + " out";
        throw std::runtime_error("boss data file is broken in line " + std::to_string(record) + ": id " +
                                 std::to_string(id) + why);
    }
}

}  // namespace

BulletDescription::BulletDescription() = default;
BulletDescription::~BulletDescription() = default;

std::string BulletDescription::patternPath() const {
    if (userDefined)
        return fileKey;
    return "bosses.d/" + fileKey + (isLua ? ".lua" : ".xml");
}


PatternCatalogue::PatternCatalogue(CatalogueStart start, FileLookup lookup) : fileLookup(lookup) {
    readGroups();
    readBuiltIns(start.preloadShots);
    int count = builtIns + 1;
    readUserFolder(start, count);
    std::cout << "registered " << count - 1 << " bullets." << std::endl;
}

PatternCatalogue::~PatternCatalogue() = default;

// Pairs of words: a key and its title. A word longer than the limit is
// refused rather than cut, since a cut word would leave the rest of it to be
// read as the next key.
void PatternCatalogue::readGroups() {
    std::istringstream in(readDataFile("data/groups.dat", 285));
    auto readWord = [&in](std::string& word) {
        if (!(in >> std::setw(kMaxGroupWord + 1) >> word))
            return false;
        if (word.size() > kMaxGroupWord)
            raiseError("data/groups.dat is broken: a word is longer than " + std::to_string(kMaxGroupWord) +
                           " characters",
                       "bulletinfo", __LINE__);
        return true;
    };
    std::string key;
    std::string title;
    while (readWord(key) && readWord(title)) {
        keys.push_back(key);
        titles.emplace(key, title);
    }
}

void PatternCatalogue::readBuiltIns(bool preloadShots) {
    std::istringstream in(readDataFile("data/bosses.dat", 307));
    ownedEntries = readBuiltInRecords(in);
    for (std::size_t i = 0; i < ownedEntries.size(); ++i) {
        try {
            findRecordFiles(*ownedEntries[i], preloadShots);
        } catch (const std::exception&) {
            brokenRecord(i);
        }
    }
    builtIns = static_cast<int>(ownedEntries.size()) - 1;
    for (const auto& entry : ownedEntries)
        byId.push_back(entry.get());
    std::stable_sort(byId.begin(), byId.end(), byIdOrder);
}

std::vector<std::unique_ptr<BulletDescription>> readBuiltInRecords(std::istream& in) {
    std::vector<std::unique_ptr<BulletDescription>> records;
    while (in) {
        std::unique_ptr<BulletDescription> entry;
        try {
            entry = readRecord(in);
        } catch (const std::exception&) {
            brokenRecord(records.size());
        }
        if (entry == nullptr)
            break;
        records.push_back(std::move(entry));
    }
    checkIdsRunFromZero(records);
    return records;
}

// The bosses of normal play draw pattern i for catalogue entry i + 1, and a
// replay draws from the recorded catalogue size: so the built-in action file
// must list exactly the records after the all-patterns one, by id.
std::string builtInActionFile(const std::vector<std::unique_ptr<BulletDescription>>& records) {
    std::vector<const BulletDescription*> sorted;
    for (const auto& record : records)
        sorted.push_back(record.get());
    std::stable_sort(sorted.begin(), sorted.end(), byIdOrder);
    std::string text =
        "# The patterns the bosses play when no pattern or action file is given.\n"
        "# Made by the build from data/bosses.dat, one line per record after the\n"
        "# all-patterns one, in id order: edit that file, not this one.\n"
        "Commands Random\n";
    for (std::size_t i = 1; i < sorted.size(); ++i)
        text += sorted[i]->patternPath() + "\n";
    return text;
}

// The folder is listed before any file in it is renamed. A rename replaces
// the file of that name, so whichever of the two the listing names first,
// the catalogue ends with one entry for the name, describing the new file.
void PatternCatalogue::readUserFolder(const CatalogueStart& start, int& count) {
    std::error_code error;
    if (!std::filesystem::is_directory("user", error))
        return;
    const std::size_t firstUser = byId.size();
    std::set<std::string> renamedTo;
    int plainFiles = 0;
    const std::vector<std::string> folders = gameFolders();
    for (const std::string& name : DirListing("user")) {
        const std::string path = "user/" + name;
        std::unique_ptr<BulletDescription> entry;
        // A link planted in user/ must not make the game read (and quote in
        // its warnings) a file of the system's.
        const bool pattern =
            endsWithSuffix(path, ".bml") || endsWithSuffix(path, ".xml") || endsWithSuffix(path, ".lua");
        if (pattern && !liesWithin(path, folders)) {
            std::cerr << "warn: " << path << ": a link to a file outside the game folder; the file is skipped"
                      << std::endl;
            continue;
        }
        if (endsWithSuffix(path, ".bml")) {
            if (renamedTo.count(path) != 0)
                continue;
            entry = readUserBmlOrSkip(path, start);
            if (entry == nullptr)
                continue;
        } else if (endsWithSuffix(path, ".xml") || endsWithSuffix(path, ".lua")) {
            // Read only when played, so what would stop the game then is
            // found now and, as for a ".bml", passed over with a warning.
            FileCheck check;
            const bool opened = start.fromCommandLine && start.commandLinePattern == path;
            if (!opened && openRegularFile(path, kMaxPatternFileBytes, check) == nullptr &&
                check.refused()) {
                std::cerr << "warn: " << path << ": " << check.why << "; the file is skipped" << std::endl;
                continue;
            }
            entry = std::make_unique<BulletDescription>();
            entry->fileKey = path;
            entry->title = "ユーザ定義" + std::to_string(++plainFiles);
            entry->group = "user";
            entry->userDefined = true;
        } else {
            continue;
        }
        if (entry->fileKey == path || !replaceUserEntry(firstUser, entry, renamedTo)) {
            entry->id = count++;
            byId.push_back(entry.get());
            ownedEntries.push_back(std::move(entry));
        }
        std::cout << path << ": user defined bullet" << std::endl;
    }
}

// User entries sit at the same positions in both lists, from firstUser on.
bool PatternCatalogue::replaceUserEntry(std::size_t firstUser, std::unique_ptr<BulletDescription>& entry,
                                        std::set<std::string>& renamedTo) {
    renamedTo.insert(entry->fileKey);
    for (std::size_t i = firstUser; i < byId.size(); ++i) {
        if (byId[i]->fileKey == entry->fileKey) {
            entry->id = byId[i]->id;
            byId[i] = entry.get();
            ownedEntries[i] = std::move(entry);
            return true;
        }
    }
    return false;
}

// One bad file in user/ must not lock the player out of the game: it is
// passed over with a warning at every start. Only the file the player has
// just opened stops the game, with its error.
std::unique_ptr<BulletDescription> PatternCatalogue::readUserBmlOrSkip(const std::string& path, const CatalogueStart& start) {
    const bool opened = start.fromCommandLine && start.commandLinePattern == path;
    try {
        return readUserBml(path, start);
    } catch (const std::runtime_error& e) {
        if (opened)
            throw;
        std::string message = e.what();
        while (!message.empty() && (message.back() == '\n' || message.back() == '.'))
            message.pop_back();
        if (message.compare(0, path.size(), path) != 0)
            message = path + ": " + message;
        std::cerr << "warn: " << message << "; the file is skipped" << std::endl;
        return nullptr;
    }
}

std::unique_ptr<BulletDescription> PatternCatalogue::readUserBml(const std::string& path, const CatalogueStart& start) {
    auto entry = std::make_unique<BulletDescription>();
    entry->fileKey = path;
    entry->userDefined = true;
    FileCheck check;
    FilePtr in = openRegularFile(path, kMaxPatternFileBytes, check);
    if (in == nullptr && check.refused())
        throw UserError(path + ": " + check.why);
    std::string first;
    const bool lineEnded = in != nullptr && readBmlLine(in.get(), first);
    // A document on a single line is still a document: the layout test comes
    // before the test for a missing group line.
    if (first.compare(0, 5, "<?xml") == 0) {
        in.reset();
        readXmlLayout(*entry, start);
    } else {
        if (!lineEnded)
            throw UserError("bml file does'nt contain group");
        entry->group = first;
        if (!readBmlLine(in.get(), entry->title))
            throw UserError("bml file does'nt contain title");
        if (!readBmlLine(in.get(), entry->description))
            throw UserError("bml file does'nt contain description");
        if (!readBmlLine(in.get(), entry->capture))
            throw UserError("bml file does'nt contain capture");
    }
    if (cutLuaMarker(entry->group))
        entry->isLua = true;
    // A group the game does not know would leave the pattern in no group
    // list; it goes where the XML layout puts it, and the author is told.
    if (!entry->group.empty() && titles.count(entry->group) == 0 && first.compare(0, 5, "<?xml") != 0) {
        std::cerr << "warn: " << path << ": unknown group \"" << entry->group << "\"; listed under user"
                  << std::endl;
        entry->group = "user";
    }
    return entry;
}

void PatternCatalogue::readXmlLayout(BulletDescription& entry, const CatalogueStart& start) {
    std::unique_ptr<TiXmlDocument> document = loadXmlDocument(entry.fileKey);
    const TiXmlElement* root = document->FirstChildElement();
    if (root == nullptr)
        raiseError("<barrage> not found", "bulletinfo", 122);

    const TiXmlElement* info = root->FirstChildElement("barrageInfo");
    if (info == nullptr)
        std::cout << entry.fileKey << ": no barrage info" << std::endl;
    for (const TiXmlElement* field = info != nullptr ? info->FirstChildElement() : nullptr; field != nullptr;
         field = field->NextSiblingElement()) {
        const std::string& name = field->ValueStr();
        if (name == "filename") {
            renameAfterDeclaredName(entry, textOf(*field), start, fileLookup);
        } else if (name == "group") {
            entry.group = textOf(*field);
            if (titles.count(entry.group) == 0)
                entry.group = "user";
        } else if (name == "title") {
            entry.title = textOf(*field);
        } else if (name == "description") {
            entry.description = textOf(*field);
        } else if (name == "capture") {
            entry.capture = textOf(*field);
        }
    }

    const TiXmlElement* style = root->FirstChildElement("barrageStyle");
    if (style == nullptr)
        std::cout << entry.fileKey << ": no barrage style" << std::endl;
    for (const TiXmlElement* language = style != nullptr ? style->FirstChildElement("bulletLanguage") : nullptr;
         language != nullptr; language = language->NextSiblingElement("bulletLanguage")) {
        const char* attribute = language->Attribute("name");
        const std::string value = attribute != nullptr ? attribute : "";
        if (value == "lua")
            entry.isLua = true;
        else if (value != "bulletml")
            throw UserError(value + ": unknown language");
    }
}

const std::string& PatternCatalogue::groupTitle(const std::string& key) const {
    auto found = titles.find(key);
    if (found == titles.end())
        raiseError("group key " + key + " not found", "bulletinfo", 92);
    return found->second;
}

std::vector<BulletDescription*> PatternCatalogue::entriesOfGroup(const std::string& key) const {
    std::vector<BulletDescription*> members;
    for (const auto& entry : ownedEntries)
        if (entry->group == key)
            members.push_back(entry.get());
    return members;
}

// An entry with an empty key would match every path, so it matches none.
std::optional<int> PatternCatalogue::entryIndexFor(const std::string& path) const {
    for (std::size_t i = 1; i < byId.size(); ++i)
        if (!byId[i]->fileKey.empty() && path.find(byId[i]->fileKey) != std::string::npos)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> PatternCatalogue::entryIndexOfFile(const std::string& path) const {
    for (std::size_t i = 0; i < byId.size(); ++i)
        if (byId[i]->patternPath() == path)
            return static_cast<int>(i);
    return std::nullopt;
}

void PatternCatalogue::setPlayer(const std::string& name) {
    playerName = name;
    for (BulletDescription* entry : byId) {
        entry->timesStarted = entry->timesEnded = entry->bestScore = 0;
        std::istringstream in(readPlayerFile(statisticsPath(name, *entry), std::cerr).bytes);
        in >> entry->timesStarted >> entry->timesEnded >> entry->bestScore;
    }
}

// A user entry's key holds "user/", so its file lies in a folder below
// "save/" that nothing else makes.
std::vector<std::string> PatternCatalogue::saveStatistics() const {
    std::vector<std::string> unsaved;
    for (const BulletDescription* entry : byId) {
        const std::string path = statisticsPath(playerName, *entry);
        if (!makeFoldersBelow("save", path) ||
            !writeFileAtomically(path, std::to_string(entry->timesStarted) + "\n" +
                                           std::to_string(entry->timesEnded) + "\n" +
                                           std::to_string(entry->bestScore) + "\n"))
            unsaved.push_back(path);
    }
    return unsaved;
}

