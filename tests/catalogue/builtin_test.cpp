// The built-in part of the catalogue: "data/groups.dat" and "data/bosses.dat".

#include <gtest/gtest.h>

#include "fixture.h"

using testing_support::CatalogueFolder;
using testing_support::record;

namespace {

// Checks how the catalogue reads the built-in records of "data/bosses.dat" and the group table of
// "data/groups.dat". The tests write those files through CatalogueFolder, then either call build()
// and look at the lists and at the text kept in out and err, or call buildError() for the message
// of a build that throws. A setting a case needs has to be made on conf before the build, because
// the catalogue is constructed from it. The same entries are reached in file order through
// entries() and by id through entriesById().
TEST(BuiltInRecords, ThreeRecordsGiveTwoBuiltInsSortedById) {
    // The ids stand in the file as 0, 2, 1, so file order and id order differ: "wave" is last in
    // entries() but second by id. The blanks around the 2 must not make the id unreadable.
    CatalogueFolder f("three", {{"data/bosses.dat", record("0", "basic", "main") + record(" 2 ", "lua:lua", "spin") +
                                                        record("1", "basic", "wave")},
                                {"shots/wave.bmp", "not looked into unless preloaded"},
                                {"inspection/wave.dat", "difficulty: 7\ndensity: 3\nspeed: 5\naim: 2\ntricky: 9\n"}});
    auto catalogue = f.build();
    // The count is one below the number of records, as the all-patterns entry "main" is not
    // counted as a pattern.
    EXPECT_EQ(2, catalogue->builtInCount());
    EXPECT_NE(std::string::npos, f.out.find("registered 2 bullets.\n"));

    const auto& entries = catalogue->entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("main", entries[0]->fileKey);
    EXPECT_EQ("spin", entries[1]->fileKey);
    EXPECT_EQ("wave", entries[2]->fileKey);
    const auto& byId = catalogue->entriesById();
    ASSERT_EQ(3u, byId.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, byId[i]->id);
    EXPECT_EQ("wave", byId[1]->fileKey);

    // ":lua" marks a Lua pattern and is cut off the group.
    const BulletDescription& spin = *entries[1];
    EXPECT_EQ("lua", spin.group);
    EXPECT_TRUE(spin.isLua);
    EXPECT_EQ("bosses.d/spin.lua", spin.patternPath());
    EXPECT_EQ("title spin", spin.title);
    EXPECT_EQ("description spin", spin.description);
    EXPECT_EQ("capture", spin.capture);

    const BulletDescription& wave = *entries[2];
    EXPECT_FALSE(wave.isLua);
    EXPECT_EQ("bosses.d/wave.xml", wave.patternPath());
    EXPECT_TRUE(wave.hasShot);
    // The text in shots/wave.bmp is no bitmap, yet the build passes: without preloading the
    // screenshot is noticed but not decoded, so hasShot is true while the image stays null.
    EXPECT_EQ(nullptr, wave.shotImage);
    EXPECT_TRUE(wave.inspected);
    // The labelled figures land in the fields of the same name; five different values would show
    // two of them swapped.
    EXPECT_EQ((std::vector<int>{7, 3, 5, 2, 9}),
              (std::vector<int>{wave.difficulty, wave.density, wave.speed, wave.aim, wave.tricky}));
    EXPECT_FALSE(spin.inspected);

    // "main" is never looked up among the screenshots; a missing one only warns.
    EXPECT_EQ(std::string::npos, f.err.find("shots/main"));
    // Comparing the whole stream also proves that a missing inspection file, as "main" and "spin"
    // have here, puts nothing on standard error.
    EXPECT_EQ("warn: shots/spin.bmp not found.\n", f.err);
    EXPECT_FALSE(entries[0]->hasShot);
}

// A list can end early without an error. In "empty_capture" record 1 is dropped together with the
// good record 2 after it, while in "no_final_break" the last capture "c" counts although no line
// break follows. "cut_short" drops a record that lacks its last three lines.
TEST(BuiltInRecords, AnEmptyCaptureOrFirstLineEndsTheList) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t kept;
    } cases[] = {
        {"empty_capture", record("0", "basic", "main") + record("1", "basic", "cut", "") + record("2", "basic", "late"), 1},
        {"empty_first", record("0", "basic", "main") + "\n" + record("1", "basic", "late"), 1},
        {"no_final_break", record("0", "basic", "main") + "1\nbasic\nlast\nt\nd\nc", 2},
        {"crlf", "0\r\nbasic\r\nmain\r\nt\r\nd\r\nc\r\n", 1},
        {"cut_short", record("0", "basic", "main") + "1\nbasic\nhalf\n", 1},
        {"empty_file", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFolder f(c.name, {{"data/bosses.dat", c.file}});
        auto catalogue = f.build();
        ASSERT_EQ(c.kept, catalogue->entries().size());
        // The cast comes before the subtraction so that the empty file gives 0 - 1 = -1; in
        // std::size_t the result would wrap to a huge number.
        EXPECT_EQ(static_cast<int>(c.kept) - 1, catalogue->builtInCount());
        for (const auto& entry : catalogue->entries())
            EXPECT_EQ(std::string::npos, entry->capture.find('\r'));
    }
}

TEST(BuiltInRecords, ABrokenRecordNamesItsNumber) {
    // The limit itself is still accepted, and one character more breaks the record, so the two
    // cases pin the boundary from both sides.
    const std::string longest(PatternCatalogue::kMaxRecordLine, 'x');
    struct Case {
        const char* name;
        std::string file;
        std::string error;  // empty: builds
    } cases[] = {
        {"no_integer", record("0", "basic", "main") + record("one", "basic", "b"), "boss data file is broken in line 1"},
        {"trailing_word", record("0", "basic", "main") + record("1 2", "basic", "b"),
         "boss data file is broken in line 1"},
        {"blank_id", record(" ", "basic", "main"), "boss data file is broken in line 0"},
        {"longest_line", record("0", "basic", "main", longest), ""},
        {"too_long_line", record("0", "basic", "main") + record("1", "basic", "b", longest + "x"),
         "boss data file is broken in line 1"},
        {"huge_line", record("0", "basic", "main") + record("1", "basic", std::string(1 << 20, 'k')),
         "boss data file is broken in line 1"},
        // Ids are positions: they run from 0, without a gap or a repeat.
        {"repeated_id", record("0", "basic", "main") + record("1", "basic", "b") + record("1", "basic", "c"),
         "boss data file is broken in line 2: id 1 is given twice"},
        {"gap", record("0", "basic", "main") + record("2", "basic", "b"),
         "boss data file is broken in line 1: id 2 leaves id 1 out"},
        {"not_from_0", record("1", "basic", "main") + record("2", "basic", "b"),
         "boss data file is broken in line 0: id 1 leaves id 0 out"},
        {"negative", record("-1", "basic", "main") + record("0", "basic", "b"),
         "boss data file is broken in line 0: id -1 is below 0"},
        {"shuffled", record("2", "basic", "c") + record("0", "basic", "main") + record("1", "basic", "b"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFolder f(c.name, {{"data/bosses.dat", c.file}});
        // buildError() gives an empty string when nothing is thrown, so one comparison serves both
        // the broken files and the ones that must build. "shuffled" has the ids 2, 0, 1 and
        // builds, so gaps can only be judged against the full set of ids and not while reading.
        EXPECT_EQ(c.error, f.buildError());
    }
}

TEST(BuiltInRecords, AScreenshotThatDoesNotLoadBreaksItsRecordWhenPreloading) {
    CatalogueFolder f("bad_shot", {{"data/bosses.dat", record("0", "basic", "main") + record("1", "basic", "b")},
                                   {"shots/b.bmp", "no bitmap"}});
    // This has to be set before the build. With it the screenshot is decoded during the build, and
    // the same kind of bad file that passes unnoticed without preloading now stops it.
    f.conf->preloadShots = true;
    EXPECT_EQ("boss data file is broken in line 1", f.buildError());
}

TEST(BuiltInRecords, MissingFilesAndUnknownGroupsRaise) {
    {
        CatalogueFolder f("no_groups", {{"data/bosses.dat", record("0", "basic", "main")}});
        // The fixture has already written its default group table, so the file must be taken away
        // again to be missing.
        std::remove("data/groups.dat");
        EXPECT_EQ("bulletinfo:285: data/groups.dat is not found.\n", f.buildError());
    }
    {
        CatalogueFolder f("no_bosses", {});
        EXPECT_EQ("bulletinfo:307: data/bosses.dat is not found.\n", f.buildError());
    }
    {
        // An unknown group raises when its title is asked for; the build before it succeeds.
        CatalogueFolder f("unknown_group", {{"data/bosses.dat", record("0", "basic", "main")}});
        auto catalogue = f.build();
        EXPECT_EQ("基本", catalogue->groupTitle("basic"));
        try {
            catalogue->groupTitle("nope");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("bulletinfo:92: group key nope not found\n", e.what());
        }
    }
}

TEST(Groups, PairsInFileOrderFirstTitleKept) {
    // Words are paired across any white space, so the blank line and the tab do not matter. The
    // pairs are a-A1, b-B, a-A2 and c-C; the last word "odd" has no partner and is dropped. The
    // repeated "a" stays in the key list, but its title remains A1.
    CatalogueFolder f("groups", {{"data/bosses.dat", record("0", "basic", "main")},
                                 {"data/groups.dat", "a A1\n  b\tB\n\na A2\nc C\nodd"}});
    auto catalogue = f.build();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a", "c"}), catalogue->groupKeys());
    EXPECT_EQ("A1", catalogue->groupTitle("a"));
    EXPECT_EQ("B", catalogue->groupTitle("b"));

    CatalogueFolder g("groups_break", {{"data/bosses.dat", record("0", "basic", "main")},
                                       {"data/groups.dat", "a A\n"}});
    EXPECT_EQ((std::vector<std::string>{"a"}), g.build()->groupKeys());
}

// One word over the limit rejects the whole table, even an unpaired last word that would otherwise
// be ignored.
TEST(Groups, AWordLongerThanTheLimitRejectsTheFile) {
    const std::string longest(PatternCatalogue::kMaxGroupWord, 'w');
    struct Case {
        const char* name;
        std::string file;
        bool rejected;
    } cases[] = {
        {"longest_key", longest + " T\n", false},
        {"longest_title", "k " + longest + "\n", false},
        {"long_key", longest + "w T\n", true},
        {"long_title", "k " + longest + "w\n", true},
        {"long_odd_word", "k T\n" + longest + "w", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFolder f(c.name, {{"data/bosses.dat", record("0", "basic", "main")}, {"data/groups.dat", c.file}});
        std::string error = f.buildError();
        if (c.rejected)
            EXPECT_NE(std::string::npos, error.find("data/groups.dat is broken: a word is longer than 1007 characters"))
                << error;
        else
            EXPECT_EQ("", error);
    }
}

TEST(Lookup, EntriesOfAGroupAndThePatternOfAPath) {
    // Record 3 has an empty key, which does not end the list as an empty id or capture would. Were
    // reading to stop there, id 2 would be missing and the build would fail.
    CatalogueFolder f("lookup", {{"data/bosses.dat", record("0", "basic", "main") + record("1", "basic", "b1") +
                                                         record("3", "lua", "") + record("2", "lua", "b10")}});
    auto catalogue = f.build();
    auto basic = catalogue->entriesOfGroup("basic");
    ASSERT_EQ(2u, basic.size());
    EXPECT_EQ("main", basic[0]->fileKey);
    EXPECT_EQ("b1", basic[1]->fileKey);
    EXPECT_TRUE(catalogue->entriesOfGroup("none").empty());

    // From index 1 on: the first entry whose key occurs in the path. The
    // all-patterns entry and an entry without a key match nothing.
    EXPECT_EQ(std::optional<int>(1), catalogue->entryIndexFor("bosses.d/b10.xml"));
    EXPECT_EQ(std::optional<int>(), catalogue->entryIndexFor("bosses.d/main.xml"));
    // An empty string is found in every path, so without the rule for empty keys this lookup would
    // return the entry with id 3.
    EXPECT_EQ(std::optional<int>(), catalogue->entryIndexFor("bosses.d/other.xml"));
}

}  // namespace
