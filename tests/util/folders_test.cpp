/*
 * Checks that makeFoldersBelow makes the folders between a root and a file's name, and refuses a
 * path that would lead elsewhere. Each test works in a scratch folder, which is why its paths can
 * be relative. The tests look at the disk as well as at the result, since a call could return
 * false after it had already made something.
 */
#include "util/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

TEST(FoldersBelow, MakesTheMissingFoldersOfAFile) {
    testing_support::ScratchFolder folder("folders_made");
    fs::create_directory("save");
    EXPECT_TRUE(makeFoldersBelow("save", "save/Pauser/deep/x.bml.dat"));
    EXPECT_TRUE(fs::is_directory("save/Pauser/deep"));
    EXPECT_FALSE(fs::exists("save/Pauser/deep/x.bml.dat"));
    EXPECT_TRUE(makeFoldersBelow("save", "save/Pauser/deep/y.dat")) << "folders already there";
    EXPECT_TRUE(makeFoldersBelow("save", "save/top.dat"));
}

// Whatever the path says, nothing is made outside the root.
TEST(FoldersBelow, RefusesPathsThatLeaveTheRoot) {
    testing_support::ScratchFolder folder("folders_refused");
    fs::create_directory("save");
    // A plain file in the way, so that save/file/x.dat asks for a folder where none can be made.
    testing_support::writeFile("save/file", "");
    // "saved" begins with the letters of "save" but is another folder, and "save/out/" ends
    // without a file name.
    const char* refused[] = {
        "save/../out/x.dat", "save/a/../../out/x.dat", "save/./out/x.dat", "saved/out/x.dat",
        "out/x.dat", "/tmp/out/x.dat", "save//out/x.dat", "save/out/", "save/file/x.dat",
    };
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(makeFoldersBelow("save", path));
    }
    EXPECT_FALSE(fs::exists("out"));
    EXPECT_FALSE(fs::exists("save/out"));
    // The second path names a before it climbs out, so a folder left here would mean the path was
    // judged only while folders were being made.
    EXPECT_FALSE(fs::exists("save/a"));
    EXPECT_FALSE(makeFoldersBelow("missing", "missing/a/x.dat")) << "the root itself is never made";
    EXPECT_FALSE(fs::exists("missing"));
}

// A root or a folder on the way that is a link would have the folders made
// wherever it leads.
TEST(FoldersBelow, MakesNothingThroughALink) {
    testing_support::ScratchFolder folder("folders_links");
    fs::create_directories("outside/deep");
    fs::create_directory("save");
    // A link's relative target counts from the folder holding the link, so this one needs the ".."
    // to reach outside.
    fs::create_directory_symlink("../outside", "save/linked");
    fs::create_directory_symlink("outside", "linked-root");
    fs::create_directory_symlink("missing", "save/dangling");
    const struct {
        const char* root;
        const char* path;
    } refused[] = {
        {"save", "save/linked/x.dat"},  {"save", "save/linked/a/b/x.dat"}, {"linked-root", "linked-root/a/x.dat"},
        {"save", "save/dangling/x.dat"}, {"save", "save/dangling/a/x.dat"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(makeFoldersBelow(r.root, r.path));
    }
    // Comparing the whole listing catches a new folder of whatever name or depth.
    EXPECT_EQ(std::vector<fs::path>{"outside/deep"}, [] {
        std::vector<fs::path> made;
        for (const auto& entry : fs::recursive_directory_iterator("outside"))
            made.push_back(entry.path());
        return made;
    }());
    EXPECT_FALSE(fs::exists("missing"));
}

}  // namespace
