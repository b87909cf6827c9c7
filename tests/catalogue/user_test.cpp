// The user folder: plain pattern files and ".bml" files in both layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "catalogue/dir_ite.h"
#include "fixture.h"
#include "util/error.h"

using testing_support::CatalogueFolder;
using testing_support::fileExists;
using testing_support::readFile;
using testing_support::record;

namespace {

// The two built-ins take ids 0 and 1, so in every test here the first user entry sits at index 2
// and has id 2.
const std::string kTwoBuiltIns = record("0", "basic", "main") + record("1", "basic", "b");

// An XML-layout ".bml" whose barrageInfo holds the given children.
std::string xmlBml(const std::string& info, const std::string& style = "<bulletLanguage name=\"bulletml\"/>") {
    // Both arguments go in verbatim, so a test can pass broken, empty or repeated elements. The
    // text begins with the XML declaration, whereas the header-layout samples begin with a group
    // line.
    return "<?xml version=\"1.0\" ?>\n<barrage>\n<barrageInfo>" + info + "</barrageInfo>\n<barrageStyle>" + style +
           "</barrageStyle>\n<bulletml><action label=\"top\"/></bulletml>\n</barrage>\n";
}

// Gives the matching names in the folder's own order, unsorted, because numbering follows that
// order and it differs between file systems. Both suffixes must be four characters long, since
// they are compared with the last four of the name. The size check keeps the subtraction from
// wrapping on short names.
std::vector<std::string> folderOrder(const std::string& suffix1, const std::string& suffix2) {
    std::vector<std::string> names;
    for (const std::string& name : DirListing("user"))
        if (name.size() > 4 && (name.substr(name.size() - 4) == suffix1 || name.substr(name.size() - 4) == suffix2))
            names.push_back("user/" + name);
    return names;
}

TEST(UserFolder, PlainFilesAreNumberedInFolderOrderAndOthersSkipped) {
    // "c.xml.txt" holds a pattern extension in the middle: only the end of a name counts.
    CatalogueFolder f("plain", {{"data/bosses.dat", kTwoBuiltIns},
                                {"user/a.xml", "<bulletml/>"},
                                {"user/b.lua", "-- script"},
                                {"user/notes.txt", "not a pattern"},
                                {"user/c.xml.txt", "not a pattern either"}});
    auto catalogue = f.build();
    // Nothing changes the folder after the build, so a second listing gives the order the build
    // saw.
    const std::vector<std::string> order = folderOrder(".xml", ".lua");
    ASSERT_EQ(2u, order.size());

    const auto& entries = catalogue->entries();
    ASSERT_EQ(4u, entries.size());
    for (std::size_t i = 0; i < 2; ++i) {
        // User entries follow the built-ins. With i = 0 this is entries[2], titled with number 1
        // and holding id 2: titles count from 1 within the user folder, ids run on from the
        // built-ins.
        const BulletDescription& entry = *entries[2 + i];
        SCOPED_TRACE(entry.fileKey);
        EXPECT_EQ(order[i], entry.fileKey);
        EXPECT_EQ("ユーザ定義" + std::to_string(i + 1), entry.title);
        EXPECT_EQ(static_cast<int>(2 + i), entry.id);
        EXPECT_EQ("user", entry.group);
        EXPECT_TRUE(entry.userDefined);
        // This holds for "user/b.lua" too: the flag does not follow from a plain file's extension.
        EXPECT_FALSE(entry.isLua);
        EXPECT_EQ(entry.fileKey, entry.patternPath());
        EXPECT_EQ(&entry, catalogue->entriesById()[2 + i]);
        EXPECT_NE(std::string::npos, f.out.find(entry.fileKey + ": user defined bullet\n"));
    }
    // Both figures are one below the number of entries: two built-ins give 1, and four entries in
    // all give 3.
    EXPECT_EQ(1, catalogue->builtInCount());
    EXPECT_NE(std::string::npos, f.out.find("registered 3 bullets.\n"));
    EXPECT_EQ(std::string::npos, f.out.find("notes.txt"));
}

TEST(UserFolder, AMissingFolderGivesNoEntries) {
    CatalogueFolder f("no_user", {{"data/bosses.dat", kTwoBuiltIns}});
    (void)!std::system("rmdir user");
    // The build has to go on without the folder: the two built-ins stay, and the registered figure
    // is 2 - 1 = 1.
    auto catalogue = f.build();
    EXPECT_EQ(2u, catalogue->entries().size());
    EXPECT_NE(std::string::npos, f.out.find("registered 1 bullets.\n"));
}

TEST(HeaderLayout, FourLinesThenTheDocument) {
    // The lines end in CR LF, and the exact comparisons below fail if a carriage return stays in a
    // field. The first line carries two facts: the group key before the colon and the language
    // after it.
    CatalogueFolder f("header", {{"data/bosses.dat", kTwoBuiltIns},
                                 {"user/h.bml", "nogroup:lua\r\nTitle\r\nDescription\r\nCapture\r\n<bulletml/>\r\n"}});
    auto catalogue = f.build();
    ASSERT_EQ(3u, catalogue->entries().size());
    const BulletDescription& entry = *catalogue->entries()[2];
    EXPECT_EQ("user/h.bml", entry.fileKey);
    // An unknown group would list the file in no group: it joins the user
    // group, as in the XML layout, with one warning.
    EXPECT_EQ("user", entry.group);
    // The warning quotes "nogroup" alone, so ":lua" is split off before the group is looked up.
    // The language survives the fallback to the user group.
    const std::string warning = "warn: user/h.bml: unknown group \"nogroup\"; listed under user\n";
    EXPECT_NE(std::string::npos, f.err.find(warning)) << f.err;
    // First and last occurrence at the same place means exactly one. Two failed searches would
    // also be equal, which the expectation before this one rules out.
    EXPECT_EQ(f.err.find("unknown group"), f.err.rfind("unknown group")) << f.err;
    EXPECT_TRUE(entry.isLua);
    EXPECT_EQ("Title", entry.title);
    EXPECT_EQ("Description", entry.description);
    EXPECT_EQ("Capture", entry.capture);
    EXPECT_TRUE(entry.userDefined);
    EXPECT_EQ(2, entry.id);
    // The header is not split into a file of its own: the pattern is still read from the ".bml"
    // itself.
    EXPECT_EQ("user/h.bml", entry.patternPath());
}

TEST(HeaderLayout, AMissingHeaderLineIsAUserError) {
    // Each case stops one step later in the header. A line counts only once its newline is there:
    // "g" alone has no group, and "g\nt\nd\nc" has no capture although its text is present.
    struct Case {
        const char* name;
        const char* file;
        const char* error;
    } cases[] = {
        {"empty", "", "bml file does'nt contain group"},
        {"group_only", "g", "bml file does'nt contain group"},
        {"no_title", "g\n", "bml file does'nt contain title"},
        {"no_description", "g\nt\n", "bml file does'nt contain description"},
        {"no_capture", "g\nt\nd\n", "bml file does'nt contain capture"},
        {"capture_unended", "g\nt\nd\nc", "bml file does'nt contain capture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFolder f(c.name, {{"data/bosses.dat", kTwoBuiltIns}, {"user/x.bml", c.file}});
        // Marks the file as the one the player opened, so its error reaches the caller. Merely
        // found in the folder, the same "g\nt\n" would bring a warning and be skipped.
        f.opened("user/x.bml");
        try {
            f.build();
            // Without this a build that throws nothing would pass the test unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_STREQ(c.error, e.what());
        }
    }
}

TEST(XmlLayout, DescriptionIsReadAndTheFileRenamedAfterItsDeclaredName) {
    // The two files compete for one name: the download declares "wave", which an older
    // header-layout file already holds. The unknown child "other" must be ignored, and of the two
    // languages listed "lua" decides the flag.
    CatalogueFolder f("xml", {{"data/bosses.dat", kTwoBuiltIns},
                              {"user/download.bml",
                               xmlBml("<filename>wave</filename><group>nogroup</group><title>T</title>"
                                      "<description>D</description><capture>C</capture><other>x</other>",
                                      "<bulletLanguage name=\"bulletml\"/><bulletLanguage name=\"lua\"/>")},
                              {"user/wave.bml", "basic\nOlder version\nd\nc\n<bulletml/>\n"}});
    // The command line names the file as it was before the rename. The build must update this
    // setting as well, or the game would look for a path that is gone.
    f.conf->commandLinePattern = "user/download.bml";
    auto catalogue = f.build();
    ASSERT_EQ(3u, catalogue->entries().size());
    const BulletDescription& entry = *catalogue->entries()[2];
    EXPECT_EQ("user/wave.bml", entry.fileKey);
    EXPECT_EQ("user", entry.group);  // unknown keys go to the user group
    EXPECT_EQ("T", entry.title);
    EXPECT_EQ("D", entry.description);
    EXPECT_EQ("C", entry.capture);
    EXPECT_TRUE(entry.isLua);
    EXPECT_NE(std::string::npos, f.out.find("rename user/download.bml to user/wave.bml\n"));
    EXPECT_FALSE(fileExists("user/download.bml"));
    // The older file had no such element, so finding it proves that the download's content now
    // stands under the name.
    EXPECT_NE(std::string::npos, readFile("user/wave.bml").find("<barrageInfo>"));
    EXPECT_EQ("user/wave.bml", f.conf->commandLinePattern);
    // This message uses the name the folder listed, while the entry's key is the new one.
    EXPECT_NE(std::string::npos, f.out.find("user/download.bml: user defined bullet\n"));

    // Whichever the folder listed first, one entry remains for the name.
    EXPECT_EQ(2, entry.id);
    EXPECT_EQ(&entry, catalogue->entriesById()[2]);
    EXPECT_NE(std::string::npos, f.out.find("registered 2 bullets.\n"));

    // Already named so: the next build leaves it alone.
    auto again = f.build();
    // The first build did print "rename", so this also relies on f.out holding the latest build's
    // output alone.
    EXPECT_EQ(std::string::npos, f.out.find("rename"));
    ASSERT_EQ(3u, again->entries().size());
    EXPECT_EQ("user/wave.bml", again->entries()[2]->fileKey);
}

// The folder may list the replaced file before or after the one renamed over
// it; several names make both orders likely whatever the file system does.
TEST(XmlLayout, ARenameOverAListedFileLeavesOneEntryInEitherOrder) {
    for (const char* download : {"a.bml", "m.bml", "x.bml", "zz.bml", "wave2.bml", "0.bml"}) {
        SCOPED_TRACE(download);
        CatalogueFolder f("either_order", {{"data/bosses.dat", kTwoBuiltIns},
                                           {std::string("user/") + download, xmlBml("<filename>wave</filename><title>New</title>")},
                                           {"user/wave.bml", "basic\nOld\nd\nc\n<bulletml/>\n"},
                                           {"user/p.xml", "<bulletml/>"}});
        // Two built-ins, "p.xml" and one "wave.bml" make four entries. A fifth would be the
        // replaced file's entry left behind.
        auto catalogue = f.build();
        ASSERT_EQ(4u, catalogue->entries().size());
        int waves = 0;
        // Dropping an entry must leave no gap: ids 2 and 3 still match the positions in both
        // lists. The position of "wave.bml" is unknown, so it is found by key.
        for (std::size_t i = 2; i < 4; ++i) {
            const BulletDescription& entry = *catalogue->entries()[i];
            EXPECT_EQ(static_cast<int>(i), entry.id);
            EXPECT_EQ(&entry, catalogue->entriesById()[i]);
            if (entry.fileKey == "user/wave.bml") {
                ++waves;
                EXPECT_EQ("New", entry.title);
            }
        }
        EXPECT_EQ(1, waves);
        // Sorted because the listing order is not fixed. The download's old name must be gone.
        EXPECT_EQ((std::vector<std::string>{"p.xml", "wave.bml"}), [] {
            auto names = DirListing("user").names();
            std::sort(names.begin(), names.end());
            return names;
        }());
    }
}

TEST(XmlLayout, AKnownGroupStaysAndMissingPartsAreReported) {
    CatalogueFolder f("xml_parts", {{"data/bosses.dat", kTwoBuiltIns},
                                    {"user/k.bml", xmlBml("<group>basic:lua</group><title/>")},
                                    {"user/bare.bml", "<?xml version=\"1.0\" ?><barrage><bulletml/></barrage>"}});
    auto catalogue = f.build();
    ASSERT_EQ(4u, catalogue->entries().size());
    // Either file may be listed first, so the key tells which expectations apply.
    for (std::size_t i = 2; i < 4; ++i) {
        const BulletDescription& entry = *catalogue->entries()[i];
        if (entry.fileKey == "user/k.bml") {
            // "basic:lua" is no key of the group table, so the group is "user".
            EXPECT_EQ("user", entry.group);
            // In this layout the language comes from the style element, here "bulletml". A ":lua"
            // in the group is not split off as it is in the header layout.
            EXPECT_FALSE(entry.isLua);
            // An empty title element stays empty and gets no numbered title like a plain file's.
            EXPECT_EQ("", entry.title);
        } else {
            EXPECT_EQ("user/bare.bml", entry.fileKey);
            // With no barrage info there is no group to look up, so the fallback to "user" does
            // not happen and the group stays empty.
            EXPECT_EQ("", entry.group);
        }
    }
    EXPECT_NE(std::string::npos, f.out.find("user/bare.bml: no barrage info\n"));
    EXPECT_NE(std::string::npos, f.out.find("user/bare.bml: no barrage style\n"));
    EXPECT_EQ(std::string::npos, f.out.find("user/k.bml: no barrage"));

    CatalogueFolder g("xml_group", {{"data/bosses.dat", kTwoBuiltIns}, {"user/k.bml", xmlBml("<group>lua</group>")}});
    // "lua" is itself a key of the group table, so here it is kept as a group.
    EXPECT_EQ("lua", g.build()->entries()[2]->group);
}

TEST(XmlLayout, BadDocumentsAndLanguagesRaise) {
    // The errors are compared whole, including final newlines. A language element without a name
    // reads as an empty name, which is why that message starts with the colon.
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    } cases[] = {
        {"no_element", "<?xml version=\"1.0\" ?>\n", "bulletinfo:122: <barrage> not found\n"},
        {"unknown_language", xmlBml("", "<bulletLanguage name=\"cobol\"/>"), "cobol: unknown language"},
        {"no_language_name", xmlBml("", "<bulletLanguage/>"), ": unknown language"},
        {"unclosed", "<?xml version=\"1.0\" ?>\n<barrage><barrageInfo>", "user/x.bml: Error reading Element value."},
        {"too_deep", "<?xml version=\"1.0\" ?>\n" + [] {
             // Builds 5000 open tags, five times the limit, so that the depth error comes before
             // the missing end tags matter.
             std::string nest;
             for (int i = 0; i < 5000; ++i)
                 nest += "<a>";
             return nest;
         }(),
         "user/x.bml: XML elements nest deeper than 1000 levels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFolder f(c.name, {{"data/bosses.dat", kTwoBuiltIns}, {"user/x.bml", c.file}});
        EXPECT_EQ(c.error, f.opened("user/x.bml").buildError());
    }
}

// The declared name comes from a downloaded file: it may only name a file
// directly in user/, and a refused one leaves every file as it was.
TEST(XmlLayout, ADeclaredNameThatIsNoPlainFileNameIsRefused) {
    // "a\x01" and "b" are separate literals because the hex escape would otherwise take in the
    // "b". "x\x83" ends in the first byte of a Shift-JIS pair with no second byte. The 121 letters
    // are one more than the longest accepted name.
    const std::string refused[] = {"../evil", "sub/x", "a\\b", "", "..", "c:x", "/etc/x", "a\x01" "b", "x\x83",
                                   // Windows devices, whatever the case and extension
                                   "CON", "nul", "Aux.txt", "com1", "LPT9.bml", "prn .x",
                                   std::string(300, 'L'), std::string(121, 'L')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        const std::string content = xmlBml(std::string("<filename>") + name + "</filename>");
        CatalogueFolder f("refused", {{"data/bosses.dat", kTwoBuiltIns}, {"user/d.bml", content}});
        f.opened("user/d.bml");
        try {
            f.build();
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("user/d.bml: filename")) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find("directly in user/")) << e.what();
        }
        EXPECT_EQ(content, readFile("user/d.bml"));
        EXPECT_EQ((std::vector<std::string>{"d.bml"}), DirListing("user").names());
        // "../evil" would land here, beside user/, so the working folder must hold nothing but the
        // fixture's own folders.
        EXPECT_EQ((std::vector<std::string>{"data", "inspection", "save", "shots", "user"}), [] {
            auto names = DirListing(".").names();
            std::sort(names.begin(), names.end());
            return names;
        }());
    }
}

// Names that only look like devices, and the longest name, are files.
TEST(XmlLayout, NamesNearTheRefusedOnesAreAccepted) {
    // Each is one step from a refused name: a longer word, a two-digit port, digit 0, a suffix
    // that is no extension, and exactly 120 letters.
    for (const std::string& name : {std::string("CONSOLE"), std::string("com10"), std::string("LPT0"),
                                    std::string("nul-pattern"), std::string(120, 'L')}) {
        SCOPED_TRACE(name);
        CatalogueFolder f("near", {{"data/bosses.dat", kTwoBuiltIns},
                                   {"user/d.bml", xmlBml("<filename>" + name + "</filename>")}});
        // The declared name comes without an extension; ".bml" is added to it.
        EXPECT_EQ("user/" + name + ".bml", f.opened("user/d.bml").build()->entries()[2]->fileKey);
    }
}

// A bad file in user/ that the player did not just open is passed over at
// start, with one warning naming it, and every other pattern still loads:
// otherwise one download would stop every later start.
TEST(UserFolder, ABadFileIsSkippedAtStartWithOneWarning) {
    // No file is marked as opened here, which is what turns the five errors into warnings. The
    // good file sorts after them, so stopping at the first error would tend to lose it.
    CatalogueFolder f("skipped", {{"data/bosses.dat", kTwoBuiltIns},
                                  {"user/a-dotdot.bml", xmlBml("<filename>../escape</filename>")},
                                  {"user/b-con.bml", xmlBml("<filename>CON</filename>")},
                                  {"user/c-long.bml", xmlBml("<filename>" + std::string(300, 'L') + "</filename>")},
                                  {"user/d-cut.bml", "g\nt\n"},
                                  {"user/e-deep.bml", "<?xml version=\"1.0\"?>\n" + [] {
                                       std::string nest;
                                       for (int i = 0; i < 5000; ++i)
                                           nest += "<a>";
                                       return nest;
                                   }()},
                                  {"user/good.bml", "basic\nGood\nd\nc\n<bulletml/>\n"}});
    auto catalogue = f.build();
    ASSERT_EQ(3u, catalogue->entries().size());
    EXPECT_EQ("user/good.bml", catalogue->entries()[2]->fileKey);
    for (const char* name : {"a-dotdot", "b-con", "c-long", "d-cut", "e-deep"}) {
        const std::string warning = std::string("warn: user/") + name + ".bml: ";
        // The second search starts just past the first hit, so it fails if a file is warned about
        // twice. If the first finds nothing, at + 1 wraps to 0, which is harmless: the first
        // expectation has already failed.
        const std::size_t at = f.err.find(warning);
        EXPECT_NE(std::string::npos, at) << name << "\n" << f.err;
        EXPECT_EQ(std::string::npos, f.err.find(warning, at + 1)) << name;
    }
    // The warning is the file's key, the text an opened file would raise, and the note that it is
    // skipped.
    EXPECT_NE(std::string::npos, f.err.find("warn: user/d-cut.bml: bml file does'nt contain description; the file is skipped\n"))
        << f.err;
    EXPECT_EQ(std::string::npos, f.err.find("rename")) << f.err;
}

// A Shift-JIS character whose second byte is 0x5C is no separator.
TEST(XmlLayout, AJapaneseDeclaredNameIsAccepted) {
    // The first character ends in the byte of "\", which is refused when it stands alone, as in
    // "a\\b". The check must therefore step through whole characters, not bytes.
    CatalogueFolder f("japanese", {{"data/bosses.dat", kTwoBuiltIns},
                                   {"user/d.bml", xmlBml("<filename>ソフト弾幕</filename>")}});
    auto catalogue = f.build();
    EXPECT_EQ("user/ソフト弾幕.bml", catalogue->entries()[2]->fileKey);
    EXPECT_TRUE(fileExists("user/ソフト弾幕.bml"));
}

}  // namespace

namespace {

// Shift-JIS bytes that look like UTF-8 lead bytes (half-width katakana,
// level-2 kanji such as 0xE0 0x40) must not swallow the tag after them.
TEST(XmlLayout, ShiftJisTextReadsWhole) {
    // The title's last byte is 0xDE, which in UTF-8 would open a two-byte character and take the
    // "<" of the closing tag with it.
    CatalogueFolder f("sjis_title",
                      {{"data/bosses.dat", kTwoBuiltIns},
                       {"user/kana.bml", xmlBml("<title>ｼｭｰﾃｨﾝｸﾞ</title><description>\xE0\x40\xEA\x9E\n  ﾃﾞｽ</description>"
                                                "<capture>ｷｬﾌﾟﾁｬ</capture>")}});
    auto catalogue = f.build();
    ASSERT_EQ(3u, catalogue->entries().size());
    const BulletDescription& entry = *catalogue->entries()[2];
    EXPECT_EQ("ｼｭｰﾃｨﾝｸﾞ", entry.title);
    // The line break and the two spaces after it collapse into one space, while the bytes around
    // them stay unchanged.
    EXPECT_EQ("\xE0\x40\xEA\x9E ﾃﾞｽ", entry.description);
    EXPECT_EQ("ｷｬﾌﾟﾁｬ", entry.capture);
}

}  // namespace

namespace {

// Plays a file system that ignores case: a name opens the file of the
// folder whose name matches it letter for letter, whatever the case.
std::optional<std::string> caseFoldingLookup(const std::string& path) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // Shift-JIS bytes become where char is signed.
    auto fold = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    // The path must contain a "/": the part before it is the folder to list, and only the part
    // after it is compared without case.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = path.substr(0, slash), name = fold(path.substr(slash + 1));
    // Returns the spelling the folder holds, not the one asked for, so a caller can tell that
    // "user/Wave.bml" is really "user/wave.bml".
    for (const std::string& entry : DirListing(folder))
        if (fold(entry) == name)
            return folder + "/" + entry;
    return std::nullopt;
}

TEST(XmlLayout, ARenameThatOnlyChangesCaseKeepsTheFile) {
    const std::string wave = xmlBml("<filename>Wave</filename>");
    CatalogueFolder f("case_only", {{"data/bosses.dat", kTwoBuiltIns}, {"user/wave.bml", wave}});
    // Must be set before the build. The target name then seems taken, but by the very file being
    // renamed; clearing it away first, as for a replaced file, would lose the pattern.
    f.lookup = caseFoldingLookup;
    auto catalogue = f.build();
    ASSERT_EQ(3u, catalogue->entries().size());
    EXPECT_EQ("user/Wave.bml", catalogue->entries()[2]->fileKey);
    EXPECT_EQ(wave, readFile("user/Wave.bml"));
    // The listing shows the stored spelling, so this proves that the case changed and that no
    // second file was left.
    EXPECT_EQ((std::vector<std::string>{"Wave.bml"}), DirListing("user").names());
    EXPECT_NE(std::string::npos, f.out.find("rename user/wave.bml to user/Wave.bml\n"));
}

}  // namespace
