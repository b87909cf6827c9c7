// The table of settings against every place that names a setting: how each
// key reads (missing, damaged, out of its range), the item files of the
// two settings pages, the shipped "save/conf" and the README's list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <iconv.h>
#include <regex>
#include <sstream>

#include "select/itemfile.h"
#include "support.h"
#include "util/settingtable.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// A value of the setting's kind that no reading takes, and values of its
// kind beyond its choices (none where every value of the kind is one).
struct Damaged {
    std::vector<std::string> unconverted;
    std::vector<std::string> outside;
};

Damaged damagedValuesOf(const Setting& s) {
    const std::vector<std::string> choices = splitWords(s.choices);
    const std::string kind = choices.empty() ? "" : choices[0];
    switch (s.kind) {
    case SettingKind::Unsigned:
    case SettingKind::Number:
    case SettingKind::Real: {
        Damaged d{{"fast", "", "12abc", "1 2"}, {}};
        if (s.kind != SettingKind::Real)
            d.unconverted.push_back("1.5");
        if (s.kind == SettingKind::Unsigned)
            d.unconverted.push_back("-1");
        if (kind == "RANGE") {
            const double from = std::stod(choices[1]), to = std::stod(choices[2]);
            d.outside = {std::to_string(static_cast<int>(from) - 1), std::to_string(static_cast<int>(to) + 1),
                         "99999999"};
            if (s.kind == SettingKind::Real)
                d.outside.insert(d.outside.end(), {"1e308", "nan", "inf", "-inf"});
        }
        return d;
    }
    case SettingKind::Size: return {{"wide", "x", "300x", "640y480"}, {"0x0", "30000x30000", "-300x400", "1"}};
    case SettingKind::Text:
        if (kind == "ENUM" || kind == "DIR")
            return {{}, {"nosuch", "", "Human"}};
        return {};
    case SettingKind::Flag: return {};
    }
    return {};
}

// The folder a DIR setting lists, with its shipped sub-folders.
void layOutSkins() {
    for (const char* d : {"bmp", "bmp/default", "bmp/dusk", "bmp/empty"})
        mkdir(d, 0755);
    writeFile("bmp/default/ball_w.bmp", "x");
    writeFile("bmp/dusk/ball_w.bmp", "x");
    writeFile("bmp/nosuch", "a file, not a folder");
}

}  // namespace

TEST(SettingTable, EveryKeyReadsItsDefaultWhenMissingOrDamaged) {
    testing_support::ScratchFolder folder("setting_table");
    layOutSkins();
    for (const Setting& s : settingTable()) {
        SCOPED_TRACE(s.key);
        ConfMap map{{"other", "1"}};
        std::ostringstream log;
        EXPECT_EQ(s.defaultValue, readSetting(map, s.key, "save/conf", &log)) << "missing";
        EXPECT_EQ("", log.str());
        EXPECT_FALSE(settingValueProblem(s, s.defaultValue)) << "the default is a value of its own";

        const Damaged damaged = damagedValuesOf(s);
        std::vector<std::string> bad = damaged.unconverted;
        bad.insert(bad.end(), damaged.outside.begin(), damaged.outside.end());
        for (const std::string& value : bad) {
            SCOPED_TRACE("\"" + value + "\"");
            map = {{s.key, value}, {"other", "1"}};
            log.str("");
            EXPECT_EQ(s.defaultValue, readSetting(map, s.key, "replay/3-conf.dat", &log));
            const std::string warning = log.str();
            EXPECT_EQ(0u, warning.find("warn: replay/3-conf.dat: \"" + std::string(s.key) + "\" = \"" + value + "\" "))
                << warning;
            EXPECT_NE(std::string::npos,
                      warning.find("; its default \"" + std::string(s.defaultValue) + "\" is used\n"))
                << warning;
            EXPECT_EQ(1, std::count(warning.begin(), warning.end(), '\n')) << warning;
            EXPECT_EQ((ConfMap{{"other", "1"}}), map) << "dropped, so the next save mends the file";
            // Once dropped, it reads as missing, without a second warning.
            log.str("");
            EXPECT_EQ(s.defaultValue, readSetting(map, s.key, "replay/3-conf.dat", &log));
            EXPECT_EQ("", log.str());
        }
        // Every choice a page offers reads as it is.
        for (const char* page : {s.choices, s.configChoices}) {
            const std::vector<std::string> words = splitWords(page != nullptr ? page : "");
            if (words.empty() || words[0] != "ENUM" || s.kind == SettingKind::Flag)
                continue;
            for (std::size_t i = 1; i < words.size(); ++i) {
                map = {{s.key, words[i]}};
                EXPECT_EQ(words[i], readSetting(map, s.key, "save/conf", &log));
            }
        }
        if (std::string(s.choices).rfind("RANGE", 0) == 0) {
            const std::vector<std::string> words = splitWords(s.choices);
            for (const std::string& edge : {words[1], words[2]}) {
                map = {{s.key, edge}};
                EXPECT_EQ(edge, readSetting(map, s.key, "save/conf", &log));
            }
        }
    }
}

// The readings the game's fields are made from.
TEST(SettingTable, FlagsAndSizesReadAsTheirKinds) {
    for (const char* off : {"", "false", "off", "0"})
        EXPECT_FALSE(flagValue(off)) << off;
    for (const char* on : {"on", "no", "1", "fast"})
        EXPECT_TRUE(flagValue(on)) << on;
    const struct {
        const char* text;
        int width, height;
    } sizes[] = {{"640x480", 640, 480}, {"640 480", 640, 480}, {"640", 640, 640}};
    for (const auto& c : sizes) {
        int w = 0, h = 0;
        ASSERT_TRUE(sizeValue(c.text, w, h)) << c.text;
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(c.height, h);
    }
    // A size between the page's choices is still one; so is any flag text.
    const Setting& mini = *findSetting("mini_display");
    EXPECT_FALSE(settingValueProblem(mini, "400x500"));
    EXPECT_TRUE(settingValueProblem(mini, "601x400"));
    EXPECT_FALSE(settingValueProblem(*findSetting("sp"), "fast"));
    EXPECT_EQ(nullptr, findSetting("UP_AXIS"));
}

// A skin is a folder of bmp/ holding the bullet a DIR page looks for; a path
// out of bmp/ is none.
TEST(SettingTable, ASkinIsAFolderOfBmpHoldingItsImages) {
    testing_support::ScratchFolder folder("setting_skin");
    layOutSkins();
    mkdir("elsewhere", 0755);
    writeFile("elsewhere/ball_w.bmp", "x");
    const Setting& skin = *findSetting("skin");
    for (const char* good : {"default", "dusk"})
        EXPECT_FALSE(settingValueProblem(skin, good)) << good;
    for (const char* bad : {"empty", "nosuch", "nosuchskin", "../elsewhere", "..", ".", "", "default/"})
        EXPECT_TRUE(settingValueProblem(skin, bad)) << bad;
}

namespace {

struct ItemLine {
    std::string key, defaultValue, choices;
};

// Words 3 and 4 of each line, and the rest from word 5 on.
std::vector<ItemLine> itemLines(const std::string& path) {
    std::vector<ItemLine> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = splitWords(line);
        if (words.size() < 5)
            continue;
        std::string rest;
        for (std::size_t i = 4; i < words.size(); ++i)
            rest += (i > 4 ? " " : "") + words[i];
        lines.push_back({words[2], words[3], rest});
    }
    return lines;
}

}  // namespace

// The pages are data the game reads; they must offer what the table says.
TEST(SettingTable, TheSettingsPagesOfferWhatTheTableSays) {
    const std::string data = std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/data/";
    const struct {
        const char* file;
        SettingPage page;
    } pages[] = {{"Config.dat", ConfigPage}, {"BulletDetail.dat", PatternPage}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.file);
        const std::vector<ItemLine> lines = itemLines(data + p.file);
        std::vector<std::string> onPage;
        for (const ItemLine& line : lines) {
            SCOPED_TRACE(line.key);
            onPage.push_back(line.key);
            const Setting* s = findSetting(line.key);
            ASSERT_NE(nullptr, s) << "a page offers a key the game does not read";
            EXPECT_TRUE(s->pages & p.page) << "the table does not show it here";
            EXPECT_EQ(s->defaultValue, line.defaultValue);
            const char* choices = p.page == ConfigPage && s->configChoices != nullptr ? s->configChoices : s->choices;
            EXPECT_EQ(choices, line.choices);
        }
        std::vector<std::string> shown;
        for (const Setting& s : settingTable())
            if (s.pages & p.page)
                shown.push_back(s.key);
        std::sort(onPage.begin(), onPage.end());
        EXPECT_EQ(shown, onPage) << "each key the table shows here, once";
    }
    // A page's narrower list is still of the table's choices.
    for (const Setting& s : settingTable()) {
        if (s.configChoices == nullptr)
            continue;
        const std::vector<std::string> all = splitWords(s.choices);
        for (const std::string& word : splitWords(s.configChoices)) {
            EXPECT_NE(all.end(), std::find(all.begin(), all.end(), word)) << s.key << ": " << word;
        }
    }
}

// A first start reads the shipped file: the default of every key a page
// shows, and the mode menu's first row. The keys the menus set as they go
// (the pattern, the group, the name) are left to them.
TEST(SettingTable, TheShippedSettingsAreTheDefaults) {
    ConfMap shipped;
    generateConfMap(nullptr, std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/save/conf", shipped);
    ConfMap defaults{{"mode", findSetting("mode")->defaultValue}};
    for (const Setting& s : settingTable())
        if (s.pages != NoPage)
            defaults[s.key] = s.defaultValue;
    EXPECT_EQ(defaults, shipped);
}

namespace {

std::string utf8(const std::string& shiftJis) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    std::string in = shiftJis, out(in.size() * 3 + 1, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size(), room = out.size();
    iconv(converter, &from, &left, &to, &room);
    iconv_close(converter);
    return out.substr(0, out.size() - room);
}

const char* kindWord(SettingKind kind) {
    switch (kind) {
    case SettingKind::Text: return "text";
    case SettingKind::Unsigned: return "unsigned number";
    case SettingKind::Number: return "number";
    case SettingKind::Real: return "real number";
    case SettingKind::Flag: return "flag";
    case SettingKind::Size: return "size";
    }
    return "";
}

std::string pageWords(const Setting& s) {
    std::string words;
    if (s.pages & ConfigPage)
        words = "CONFIG";
    if (s.pages & PatternPage)
        words += std::string(words.empty() ? "" : ", ") + "a pattern's options";
    return words.empty() ? "none" : words;
}

std::string tableOfSettings() {
    std::string text = "| key | kind | default | values | page |\n| --- | --- | --- | --- | --- |\n";
    for (const Setting& s : settingTable()) {
        std::string values = *s.choices != '\0' ? "`" + utf8(s.choices) + "`" : "any";
        if (s.configChoices != nullptr)
            values += " (CONFIG: `" + utf8(s.configChoices) + "`)";
        const std::string fallback = *s.defaultValue != '\0' ? "`" + utf8(s.defaultValue) + "`" : "empty";
        text += "| `" + std::string(s.key) + "` | " + kindWord(s.kind) + " | " + fallback + " | " + values + " | " +
                pageWords(s) + " |\n";
    }
    return text;
}

}  // namespace

// The README lists every setting as the table declares it.
TEST(SettingTable, TheReadmesListIsTheTable) {
    const std::string readme = readFile(std::string(TORVEX_SOURCE_DIR) + "/README.md");
    const std::string begin = "<!-- settings table: the table of src/util/settingtable.cpp -->\n";
    const std::string end = "<!-- end of settings table -->";
    const std::size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(std::string::npos, from) << "README.md has lost its settings table markers";
    ASSERT_NE(std::string::npos, to);
    EXPECT_EQ(tableOfSettings(), readme.substr(from + begin.size(), to - from - begin.size()))
        << "README.md's settings table is stale; it should read:\n"
        << tableOfSettings();
}
