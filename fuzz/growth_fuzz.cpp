// Patterns whose cost grows with what they build rather than with their
// bytes: scripts that build a long chain and compile it again and again,
// fire names of a megabyte, deep reference chains climbed by many bullets,
// bullets with long start lists. A mutated input of a few bytes cannot
// spell them, so the input only chooses a shape, its sizes and a small
// piece of text spliced into it, and the harness writes the pattern out
// (long source text itself is the chain harness's). Played for a few turns
// in the real game; a hang or a hoard is a finding.
#include <cstdint>
#include <memory>
#include <string>

#include <tinyxml.h>

#include "bulletml/parser_tinyxml.h"
#include "bulletml/xmlload.h"
#include "world/enemycommand.h"
#include "luaplay.h"

namespace {

// The input, read a byte at a time; past its end every read is zero.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    unsigned byte() { return at < size ? data[at++] : 0u; }
    unsigned word() { return byte() << 8 | byte(); }
    // What is left, kept to a short printable piece that cannot close the
    // construct it is spliced into.
    std::string piece(std::size_t most) {
        std::string text;
        while (at < size && text.size() < most) {
            const char c = static_cast<char>(data[at++]);
            if (c >= 'a' && c <= 'z')
                text += c;
        }
        return text.empty() ? std::string("x") : text;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

std::string repeated(const std::string& unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// A small script that makes its own long chain by doubling and compiles it
// in a loop, through loadstring or through load with a reader.
std::string luaCompileLoop(Reader& in) {
    const unsigned doublings = 8 + in.byte() % 12;  // 2^8 to 2^19 terms
    const bool pieces = in.byte() % 2 == 1;
    const std::string term = in.piece(8);
    std::string text = "local t = \"" + term + " or \"\nfor i = 1, " + std::to_string(doublings) +
                       " do t = t .. t end\nlocal s = \"x = \" .. t .. \"" + term + "\"\n";
    if (pieces)
        text += "local function reader() local g = s; s = nil; return g end\n"
                "function top() while true do s = s or (\"x = \" .. t .. \"y\"); load(reader) end end\n";
    else
        text += "function top() while true do loadstring(s) end end\n";
    return text;
}

std::string luaLongName(Reader& in) {
    const unsigned doublings = 10 + in.byte() % 10;  // names of 1 KB to 512 KB
    const unsigned perTurn = 1 + in.byte() % 64;
    return "local s = \"f\"\nfor i = 1, " + std::to_string(doublings) +
           " do s = s .. s end\n_G[s] = function() while true do coroutine.yield() end end\n"
           "function top()\n  while true do\n    for i = 1, " +
           std::to_string(perTurn) + " do fire(150, 50, s) end\n    coroutine.yield()\n  end\nend\n";
}

const char* const kXmlHead = "<?xml version=\"1.0\"?>\n<bulletml>\n";

std::string xmlReferenceChain(Reader& in) {
    const std::size_t depth = 1 + in.word() % 20000;
    const unsigned bullets = 1 + in.word() % 2000;
    std::string text = kXmlHead;
    text += "<action label=\"top\"><repeat><times>" + std::to_string(bullets) +
            "</times><action><fire><speed>0</speed><bulletRef label=\"b\"/></fire></action></repeat>"
            "<wait>100000</wait></action>\n";
    text += "<bullet label=\"b\"><action><actionRef label=\"a0\"/><wait>0</wait></action></bullet>\n";
    const bool params = in.byte() % 2 == 1;
    for (std::size_t i = 0; i < depth; ++i) {
        text += "<action label=\"a" + std::to_string(i) + "\"><actionRef label=\"a" + std::to_string(i + 1) + "\">";
        if (params)
            text += "<param>$1+1</param><param>$rand</param>";
        text += "</actionRef><wait>0</wait></action>\n";
    }
    text += "<action label=\"a" + std::to_string(depth) + "\"><wait>100000</wait></action>\n";
    return text + "</bulletml>\n";
}

std::string xmlStartList(Reader& in) {
    const std::size_t actions = 1 + in.word() % 90000;
    const unsigned perTurn = 1 + in.byte() % 32;
    std::string text = kXmlHead;
    text += "<action label=\"top\"><repeat><times>1000000</times><action><repeat><times>" +
            std::to_string(perTurn) +
            "</times><action><fire><speed>0</speed><bulletRef label=\"b\"/></fire></action></repeat>"
            "<wait>1</wait></action></repeat></action>\n<bullet label=\"b\">";
    text += repeated(in.byte() % 2 == 1 ? "<action><wait>1000</wait></action>" : "<action/>", actions);
    return text + "</bullet>\n</bulletml>\n";
}

// The document outlives the runners that read it: it is loaded before the
// game starts and dropped after the field is cleared.
void playBulletML(const std::string& text) {
    Game& game = fuzzing::game();
    std::unique_ptr<TiXmlDocument> document;
    std::unique_ptr<BulletMLParserTinyXML> parser;
    try {
        document = parseXmlText(text, "growth.xml");
        parser = std::make_unique<BulletMLParserTinyXML>(document->FirstChildElement(), "growth.xml");
        parser->load();
        game.newGame();
        game.setPlaying(true);
        auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &game.ballImage(3),
                                             &game.drawingSurface(), false);
        enemy->setCommand(game.world(), std::make_unique<EnemyCommandBulletML>(game.world(), *parser, *enemy));
        game.addEnemy(std::move(enemy));
        for (int turn = 0; turn < 4; ++turn)
            game.turn();
    } catch (const std::runtime_error&) {
    }
    game.newGame();
}

}  // namespace

// Every input builds megabytes and frees them again; the sanitizer's
// quarantine of freed blocks would otherwise grow the process towards the
// fuzzer's memory limit with no fault of the game's.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::prepareLuaGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    switch (in.byte() % 4) {
    case 0: fuzzing::playLuaScript(luaCompileLoop(in)); break;
    case 1: fuzzing::playLuaScript(luaLongName(in)); break;
    case 2: playBulletML(xmlReferenceChain(in)); break;
    default: playBulletML(xmlStartList(in)); break;
    }
    return 0;
}
