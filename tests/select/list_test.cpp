// The list widget: cursor moves, one-line scrolling by one copy, page jumps,
// and the guard pause that tells a fresh press from a held key.
#include <gtest/gtest.h>

#include "fixture.h"
#include "media/screen.h"
#include "stores/conf.h"

using testing_support::MenuHarness;

namespace {

std::vector<std::string> numberedItems(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back("item " + std::to_string(i));
    return items;
}

const Vector2 kAt(20, 20);
constexpr int kSpacing = 16;

// The pixels of one drawn row, for comparing rows after a scroll.
std::vector<Uint32> rowPixels(const MenuHarness& h, int row) {
    std::vector<Uint32> p;
    for (int y = 20 + row * kSpacing; y < 20 + row * kSpacing + 12; ++y)
        for (int x = 20; x < 80; ++x)
            p.push_back(h.pixel(x, y));
    return p;
}

}  // namespace

TEST(ListMenu, MovesScrollsAndJumpsByPages) {
    struct Case {
        const char* name;
        int cursor;
        unsigned top;
        const char* presses;
        ListResult result;
        int cursorAfter;
        unsigned topAfter;
    };
    const Case cases[] = {
        {"down", 3, 0, "d", Down, 4, 0},
        {"up", 3, 0, "u", Up, 2, 0},
        {"down past the last visible row", 23, 0, "d", Down, 24, 1},
        {"up past the first visible row", 6, 6, "u", Up, 5, 5},
        {"down on the last item waits for the next event", 29, 6, "d z", Confirm, 29, 6},
        {"up on the first item waits for the next event", 0, 0, "u x", Cancel, 0, 0},
        {"page down from 20 stops at the last item", 20, 0, "pgdn", Down, 29, 6},
        {"page down inside the page", 2, 0, "pgdn", Down, 17, 0},
        {"page up from 10 goes to the top", 10, 0, "pgup", Up, 0, 0},
        {"page up from 29", 29, 6, "pgup", Up, 14, 6},
        {"page up above the first visible row", 25, 20, "pgup", Up, 10, 10},
        {"right", 5, 0, "r", Right, 5, 0},
        {"left", 5, 0, "l", Left, 5, 0},
    };
    MenuHarness h("list_moves");
    const auto items = numberedItems(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int cursor = c.cursor;
        unsigned top = c.top;
        h.script->add(c.presses);
        EXPECT_EQ(c.result, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
        EXPECT_EQ(c.cursorAfter, cursor);
        EXPECT_EQ(c.topAfter, top);
        EXPECT_TRUE(h.script->finished());
    }
}

TEST(ListMenu, ButtonTwoRestartsTheMenus) {
    MenuHarness h("list_abort");
    const auto items = numberedItems(3);
    int cursor = 0;
    unsigned top = 0;
    h.select->state = ModeMenu;
    h.script->add("esc");
    EXPECT_EQ(Abort, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
    EXPECT_EQ(Restart, h.select->state);
}

// Leaving the bottom moves every visible line up by one: what row 1 showed
// is now on row 0, and the row the cursor enters is drawn in red.
TEST(ListMenu, ScrollingCopiesTheVisibleLinesUpByOne) {
    MenuHarness h("list_scroll");
    h.game.conf->stringDimmed = false;
    const auto items = numberedItems(30);
    h.select->clearScreen();
    h.select->drawLines(items, kAt, kSpacing, 24, 0);
    const auto secondRow = rowPixels(h, 1);
    const auto lastRow = rowPixels(h, 23);
    int cursor = 23;
    unsigned top = 0;
    h.script->add("d z");
    EXPECT_EQ(Down, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
    EXPECT_EQ(secondRow, rowPixels(h, 0));
    EXPECT_EQ(lastRow, rowPixels(h, 22));
    EXPECT_EQ(0, h.count(Colors::white, 18, 20 + 23 * kSpacing, 70, 12)) << "the uncovered row is cleared";
    EXPECT_EQ(Confirm, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
    EXPECT_GT(h.count(Colors::white, 18, 20 + 23 * kSpacing, 70, 12), 0) << "and drawn by the next call";
}

// DOWN held from the start: the first event gets the guard pause (the wait
// before it needed more than one poll); the key then acts again only once it
// has been down long enough to be a hold, and from there at every poll.
TEST(ListMenu, AHeldKeyRepeatsOnlyAfterTheRepeatDelay) {
    MenuHarness h("list_repeat");
    const auto items = numberedItems(30);
    int cursor = 0;
    unsigned top = 0;
    for (int i = 0; i < 12; ++i)
        h.script->add("hold-d");
    Uint32 before = h.clock.now;
    EXPECT_EQ(Down, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
    EXPECT_EQ(100u + 50u + 50u, h.clock.now - before) << "guard pause, the poll of the release, the press";
    before = h.clock.now;
    EXPECT_EQ(Down, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
    EXPECT_EQ((kRepeatDelay + 49) / 50 * 50, h.clock.now - before) << "held: acts again once down for the repeat delay";
    before = h.clock.now;
    EXPECT_EQ(Down, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
    EXPECT_EQ(50u, h.clock.now - before) << "repeating: no guard pause, one poll";
    EXPECT_EQ(3, cursor);
}

// The game makes new menus after each game and each Restart; a key still held
// through that change must not count as pressed anew, or a held button 2
// would restart the menus over and over. So the new round goes on with the
// last round's repeat, and acts on the key only once it is a hold; menus made
// afresh see it at once.
TEST(ListMenu, AKeyHeldIntoTheNextRoundOfMenusIsStillAHold) {
    const auto items = numberedItems(30);
    for (const bool carried : {true, false}) {
        SCOPED_TRACE(carried ? "handed on" : "afresh");
        MenuHarness h(carried ? "list_round_handed_on" : "list_round_afresh");
        int cursor = 0;
        unsigned top = 0;
        for (int i = 0; i < 12; ++i)
            h.script->add("hold-d");
        EXPECT_EQ(Down, h.select->listMenu(items, kAt, kSpacing, cursor, top, 24));
        const std::unique_ptr<Menus> next = makeMenus(*h.game.game->getScreen(), *h.game.conf, *h.game.game, h.script,
                                                      carried ? h.select->takeMemory() : MenusMemory{});
        auto& second = static_cast<Select&>(*next);
        const Uint32 before = h.clock.now;
        EXPECT_EQ(Down, second.listMenu(items, kAt, kSpacing, cursor, top, 24));
        EXPECT_EQ(carried ? (kRepeatDelay + 49) / 50 * 50 : 100u + 50u, h.clock.now - before);
        EXPECT_EQ(2, cursor);
    }
}

namespace {

// DOWN held for a while from a moment of the clock, then x a little later
// to end the test's loop: a person's tap, timed to the millisecond.
class TimedTap : public MSDL::InputBase {
public:
    TimedTap(Clock& clock, Uint32 from, Uint32 length) : clock(clock), from(from), until(from + length) {}
    MSDL::Axis getAxis() override {
        const Uint32 now = clock.ticks();
        return now >= from && now < until ? MSDL::DOWN : 0;
    }
    bool isPressed(int button) override {
        const Uint32 now = clock.ticks();
        return button == 1 && now >= until + 400 && now < until + 500;
    }
    MSDL::ButtonMap getButtons() override { return {{0, false}, {1, isPressed(1)}}; }

private:
    Clock& clock;  // not owned
    Uint32 from;
    Uint32 until;
};

}  // namespace

// However a tap of up to a quarter second falls between the 50 ms polls, it
// moves one row; a key held for a second moves row after row.
TEST(ListMenu, ATapMovesOneRowAndAHoldRepeats) {
    MenuHarness h("list_taps");
    ManualClock clock;
    h.game.game->setClock(&clock);
    const auto items = numberedItems(40);
    struct Case {
        Uint32 length;
        int fewest;
        int most;
    };
    const Case cases[] = {{120, 1, 1}, {150, 1, 1}, {200, 1, 1}, {250, 1, 1}, {1000, 10, 16}};
    for (const Case& c : cases)
        for (Uint32 phase = 0; phase < 50; phase += 7) {
            SCOPED_TRACE("held " + std::to_string(c.length) + " ms, " + std::to_string(phase) + " ms into a poll");
            TimedTap tap(clock, clock.now + 400 + phase, c.length);
            Select select(*h.game.game->getScreen(), *h.game.conf, *h.game.game, &tap);
            int cursor = 0;
            unsigned top = 0;
            int moves = 0;
            for (ListResult r; (r = select.listMenu(items, kAt, kSpacing, cursor, top, 24)) != Cancel;)
                moves += r == Down ? 1 : 0;
            EXPECT_GE(moves, c.fewest);
            EXPECT_LE(moves, c.most);
            EXPECT_EQ(moves, cursor);
            clock.now += 1000;  // released long enough to count as a new press next time
        }
    h.game.game->setClock(&h.clock);
}
