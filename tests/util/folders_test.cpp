/*
 * Runs makeFoldersBelow in a scratch folder and looks at the disk afterwards as well as at the
 * returned flag. Both tests create save first, because the root has to exist already.
 */
#include "util/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    // Nothing is needed between the root and the file here, which still counts as success.
    EXPECT_TRUE(makeFoldersBelow("save", "save/top.dat"));
}

// Whatever the path says, nothing is made outside the root.
TEST(FoldersBelow, RefusesPathsThatLeaveTheRoot) {
    testing_support::ScratchFolder folder("folders_refused");
    fs::create_directory("save");
    // A plain file in a folder's place, so that save/file/x.dat has to be refused.
    testing_support::writeFile("save/file", "");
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
    // One refused path begins with the acceptable part save/a; the refusal has to come before even
    // that is made.
    EXPECT_FALSE(fs::exists("save/a"));
    EXPECT_FALSE(makeFoldersBelow("missing", "missing/a/x.dat")) << "the root itself is never made";
    EXPECT_FALSE(fs::exists("missing"));
}

}  // namespace
