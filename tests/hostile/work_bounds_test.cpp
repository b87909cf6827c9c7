// Patterns whose single operations cost what whole turns should: Lua
// functions that count in an int, instructions on megabyte strings, full
// collections, prints without end, expressions of a quarter million terms,
// fields whose every bullet works just under its own bound, draws of random
// numbers without end, elements with a quarter million attributes, and
// documents that hold no element. Each file of regressions/ that once hung
// or crashed the game is played as a player opens it, beside others of its
// kind; each ends at the error screen with a message, or plays on.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fixture.h"

using hostile::Outcome;
using hostile::peakResidentMegabytes;
using hostile::play;
using hostile::regression;
using hostile::testName;

namespace {

// One balanced sum of 2^levels leaves of $rank.
std::string balancedSum(int levels) {
    if (levels == 0)
        return "$rank";
    const std::string half = balancedSum(levels - 1);
    return "(" + half + "+" + half + ")";
}

std::string bulletml(const std::string& body) { return "<?xml version=\"1.0\" ?>\n<bulletml>\n" + body + "\n</bulletml>\n"; }

std::string manyAttributes(int count) {
    std::string text = "<?xml version=\"1.0\" ?>\n<bulletml";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"x\"";
    return text + ">\n<action label=\"top\"><fire><bullet/></fire></action></bulletml>\n";
}

// Elements of a thousand attributes each, the most one may have, in the
// start action: TinyXML compares every attribute of an element with all
// those before it.
std::string manyFullElements(int elements) {
    std::string full = "<wait";
    for (int i = 0; i < 1000; ++i)
        full += " a" + std::to_string(i) + "=\"\"";
    full += ">1</wait>";
    std::string text = "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\">";
    for (int i = 0; i < elements; ++i)
        text += full;
    return text + "</action></bulletml>\n";
}

struct Case {
    const char* name;
    const char* file;
    std::string text;
    const char* error;  // a part of the error's text; "" when the pattern plays on
};

void playAll(const Case* begin, const Case* end, int turns) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        const Outcome o = play(testName() + std::to_string(c - begin), c->file, c->text, turns);
        if (*c->error == '\0')
            EXPECT_EQ("", o.error);
        else
            EXPECT_NE(std::string::npos, o.error.find(c->error)) << "[" << o.error << "]";
    }
}

// Lua: the counts Lua 5.1 computes in an int, strings too large for one
// instruction, collections of a full heap, and compares that take
// milliseconds each. The clock guard ends the last ones within a second.
TEST(WorkBounds, LuaSingleOperationsEndAtTheErrorScreen) {
    const std::string zeros = "local a = '\\0'\nfor i = 1, 19 do a = a .. a end\nlocal b = a .. ''\n";
    const Case cases[] = {
        {"unpack wrapping", "unpack-wrap.lua", regression("unpack-wrap.lua"), "too many results to unpack"},
        {"unpack in a .bml", "lua-layout-unpack.bml", regression("lua-layout-unpack.bml"), "too many results to unpack"},
        {"unpack at the top level", "t.lua", "function top() end\nlocal n = select('#', unpack({}, 1, 2147483647))", ""},
        {"unpack huge", "t.lua", "function top() unpack({}, -1e300, 1e300) end", "too many results to unpack"},
        {"compare of 16 MB", "strcmp-hang.lua", regression("strcmp-hang.lua"), "memory error"},
        {"concat of 8 MB", "concat-hang.lua", regression("concat-hang.lua"), "memory error"},
        {"a collection a call", "gc-hang.lua", regression("gc-hang.lua"), "memory error"},
        {"collections of many small tables", "t.lua",
         "local keep = {}\nfor i = 1, 1000 do local t = {} for j = 1, 300 do t[j] = {j} end keep[i] = t end\n"
         "while true do collectgarbage() end\nfunction top() end",
         "t.lua: script ran too long"},
        {"zero-byte compares in the chunk", "t.lua", zeros + "while true do if a < b then end end\nfunction top() end",
         "t.lua: script ran too long"},
        {"zero-byte compares in top", "t.lua", zeros + "function top() while a <= b do end end",
         "t.lua: script ran too long"},
        {"a collector that never rests", "t.lua",
         "collectgarbage('setpause', 0)\ncollectgarbage('setstepmul', 0)\nlocal keep = {}\n"
         "for i = 1, 1000 do local t = {} for j = 1, 300 do t[j] = {j} end keep[i] = t end\n"
         "function top() for i = 1, 100000 do local t = {} end end",
         ""},
    };
    playAll(std::begin(cases), std::end(cases), 3);
}

// What one turn may cost is bounded for the whole field, not only for each
// bullet: twenty thousand bullets each just inside their own bound would
// take seconds a turn.
TEST(WorkBounds, BusyFieldsEndAtTheErrorScreen) {
    const Case cases[] = {
        {"BulletML commands", "busy-bullets.xml", regression("busy-bullets.xml"), "commands in one turn across the field"},
        {"Lua instructions", "t.lua",
         "function top() for i = 1, 400 do fire(0, 0, 'child') end end\n"
         "function child() for i = 1, 20000 do end end",
         "the pattern does too much work in one turn (more than 10000000 Lua instructions)"},
        {"expressions in a loop of waits", "expr-cost-small.xml", regression("expr-cost-small.xml"),
         "expression nodes and elements read in one step"},
        {"expressions across the field", "t.xml",
         bulletml("<action label=\"top\"><repeat><times>20000</times><action><fire><bulletRef label=\"b\"/></fire>"
                  "</action></repeat><wait>100000</wait></action>\n"
                  "<bullet label=\"b\"><action><repeat><times>1000000</times><action><wait>" +
                  balancedSum(12) + "*0+1</wait></action></repeat></action></bullet>"),
         "in one turn across the field"},
        {"an element of many children fired", "t.xml",
         bulletml("<action label=\"top\"><repeat><times>20000</times><action><fire><bulletRef label=\"b\"/></fire>"
                  "</action></repeat><wait>100000</wait></action>\n<bullet label=\"b\"><action>" +
                  [] {
                      std::string vanishes;
                      for (int i = 0; i < 50000; ++i)
                          vanishes += "<wait>0</wait>";
                      return vanishes;
                  }() +
                  "</action></bullet>"),
         "too much work in one"},
    };
    playAll(std::begin(cases), std::end(cases), 3);
}

// Every draw is kept for the replay, outside the scripts' memory cap.
TEST(WorkBounds, RandomHoardsEndAtTheErrorScreen) {
    std::string tenDraws = "$rand";
    for (int i = 0; i < 9; ++i)
        tenDraws += "+$rand";
    const Case cases[] = {
        {"Lua", "random-hoard.lua", regression("random-hoard.lua"), "random numbers in one turn"},
        {"Lua catching the refusal", "t.lua",
         "function top() for i = 1, 200000 do pcall(math.random) end end", "random numbers in one turn"},
        {"BulletML", "t.xml",
         bulletml("<action label=\"top\"><repeat><times>999999</times><action><wait>(" + tenDraws +
                  ")*0</wait></action></repeat></action>"),
         "random numbers in one turn"},
    };
    playAll(std::begin(cases), std::end(cases), 3);
}

// Documents too costly for TinyXML or the runner to read, and one that holds
// nothing to play, are refused when they load.
TEST(WorkBounds, CostlyDocumentsAreRefusedWhenTheyLoad) {
    const Case cases[] = {
        {"200,000 attributes", "many-attrs.xml", manyAttributes(200000), "many-attrs.xml: an XML element has more than 1000 attributes"},
        {"1,001 attributes", "t.xml", manyAttributes(1001), "more than 1000 attributes"},
        {"1,000 attributes", "t.xml", manyAttributes(1000), ""},
        {"480 elements of 1,000 attributes", "t.xml", manyFullElements(480),
         "t.xml: the document has more than 100000 XML attributes."},
        {"99 elements of 1,000 attributes", "t.xml", manyFullElements(99), ""},
        {"262,144 leaves", "t.xml",
         bulletml("<action label=\"top\">\n<repeat><times>999999999</times><action>\n<wait>" + balancedSum(18) +
                  "</wait>\n</action></repeat></action>"),
         "t.xml:5: <wait>: expression has more than 10000 nodes"},
        {"no element", "nest-doctype-pi.xml", regression("nest-doctype-pi.xml"), "nest-doctype-pi.xml: no element in the document"},
        {"too large", "t.xml", bulletml("<!--" + std::string(5 << 20, ' ') + "-->"), "t.xml: the file is larger than 4 MB"},
        {"too large a script", "t.lua", "--" + std::string(5 << 20, ' ') + "\nfunction top() end", "t.lua: the file is larger than 4 MB"},
    };
    playAll(std::begin(cases), std::end(cases), 3);
#ifndef __SANITIZE_ADDRESS__  // its shadow and quarantine say nothing of the game's own
    EXPECT_LT(peakResidentMegabytes(), 300);
#endif
}

// A script's print goes to standard error under its chunk's name, at most
// a hundred lines a script, each cut short; then one line says the rest is
// dropped.
TEST(WorkBounds, PrintsAreBoundedAndGoToStandardError) {
    const Outcome flood = play(testName(), "flood.lua",
                               "local a = 'x'\nfor i = 1, 16 do a = a .. a end\n"
                               "function top() for i = 1, 1000 do print(a, i) end end", 3);
    EXPECT_EQ("", flood.error);
    std::istringstream lines(flood.log);
    std::string line;
    int printed = 0, dropped = 0;
    while (std::getline(lines, line)) {
        if (line.find("flood.lua: further output dropped") != std::string::npos)
            ++dropped;
        else if (line.find("flood.lua: xxx") != std::string::npos) {
            ++printed;
            EXPECT_LE(line.size(), 1100u);
            EXPECT_EQ("...", line.substr(line.size() - 3));
        }
    }
    EXPECT_EQ(100, printed);
    EXPECT_EQ(1, dropped);
    // A line of a megabyte is more than one string may hold.
    EXPECT_NE(std::string::npos,
              play(testName() + "-flood", "print-flood.lua", regression("print-flood.lua"), 3).error.find("memory error"));

    const Outcome forged = play(testName() + "-json", "print-json.lua", regression("print-json.lua"), 3);
    EXPECT_EQ("", forged.error);
    EXPECT_NE(std::string::npos, forged.log.find("print-json.lua: {\"file\": \"forged\", \"difficulty\": 0}\n")) << forged.log;
    EXPECT_NE(std::string::npos, forged.log.find("print-json.lua: not json\n")) << forged.log;
}

// Files whose declared name the game refuses end at the error screen when
// opened; the next start skips their copies (the catalogue tests show it).
TEST(WorkBounds, RefusedDeclaredNamesEndAtTheErrorScreen) {
    const Case cases[] = {
        {"dot dot", "dotdot.bml", regression("dotdot.bml"), "filename \"../escape\" is refused"},
        {"too long", "long.bml", regression("long.bml"), "\" is refused: it must name a file directly in user/"},
        {"a device", "declares-con.bml", regression("declares-con.bml"), "filename \"CON\" is refused"},
    };
    playAll(std::begin(cases), std::end(cases), 3);
}

}  // namespace

#include "media/surface.h"

namespace {

// A BMP header: the info header's size, sides, bit depth and palette size.
std::string bmpHeader(std::uint32_t infoSize, std::int32_t width, std::int32_t height, std::uint16_t depth,
                      std::uint32_t colours) {
    std::string h(54, '\0');
    auto put = [&h](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    h[0] = 'B';
    h[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, infoSize, 4);
    if (infoSize == 12) {
        put(18, static_cast<std::uint32_t>(width), 2);
        put(20, static_cast<std::uint32_t>(height), 2);
        put(22, 1, 2);
        put(24, depth, 2);
    } else {
        put(18, static_cast<std::uint32_t>(width), 4);
        put(22, static_cast<std::uint32_t>(height), 4);
        put(26, 1, 2);
        put(28, depth, 2);
        put(46, colours, 4);
    }
    return h;
}

// SDL makes the surface a header names before it reads a pixel, and takes
// any depth and palette size: a skin is a stranger's folder, so such files
// are refused before SDL sees them, and the shipped images still load.
TEST(WorkBounds, ImagesTheGameCannotUseAreRefused) {
    testing_support::ScratchFolder folder(testName());
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"huge", bmpHeader(40, 30000, 30000, 24, 0)},
        {"huge upside down", bmpHeader(40, 30000, -30000, 24, 0)},
        {"huge core header", bmpHeader(12, 30000, 30000, 24, 0)},
        {"many pixels", bmpHeader(40, 4096, 2048, 24, 0)},
        {"a depth of 14337", regression("bmp-1.bin")},
        {"a depth of 7", bmpHeader(40, 8, 8, 7, 0)},
        {"a palette of 300 for 8 bits", bmpHeader(40, 8, 8, 8, 300)},
        {"a palette of 3 for 1 bit", bmpHeader(40, 8, 8, 1, 3)},
        {"huge and cut short", bmpHeader(40, 30000, 30000, 24, 0).substr(0, 30)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        testing_support::writeFile("image.bmp", c.bytes);
        try {
            Surface image("image.bmp");
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("image.bmp: not an image the game can use")) << e.what();
        }
    }
    for (const char* skin : {"default", "dusk"})
        for (const char* image : {"ball_r.bmp", "ball_w.bmp", "logo.bmp"}) {
            SCOPED_TRACE(std::string(skin) + "/" + image);
            EXPECT_NO_THROW(Surface(std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/bmp/" + skin + "/" + image));
        }
}

}  // namespace
