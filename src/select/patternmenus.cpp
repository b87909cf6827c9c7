// The list of every pattern, the list of groups and a group's patterns, all
// in the large layout with the pattern's preview and panels beside the list.
#include <algorithm>

#include "catalogue/bulletinfo.h"
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "select/select.h"

namespace {

Vector2 listPosition() { return Vector2(playfieldRect.x + 12, playfieldRect.y + 12); }
constexpr int kListSpacing = 16;
constexpr int kListRows = 24;

// The first visible row that shows the cursor on the list's first page or
// as the last row of a later one.
unsigned firstRowFor(int cursor) { return static_cast<unsigned>(std::max(cursor + 1, kListRows) - kListRows); }

}  // namespace

// The logo is shorter than a screenshot: the panel is cleared first, or the
// lower half of the last screenshot would stay under it.
void Select::drawPreview(int index) {
    const auto& byId = game.getCatalogue()->entriesById();
    const Vector2 corner(lowerLeftPanelRect.x + 1, lowerLeftPanelRect.y + 3);
    const Vector2 logoSize = logo->getSize();
    const Vector2 cleared(std::max<double>(kPreviewWidth, logoSize.x), std::max<double>(kPreviewHeight, logoSize.y));
    screen.fillRect(Rect(corner, cleared, true), Colors::black);
    // The fill took the inner side of the frame's halo.
    const Rect& panel = lowerLeftPanelRect;
    drawGlowFrame(panel.x, panel.y, panel.w, panel.h, Colors::white);
    const BulletDescription* entry =
        index > 0 && static_cast<std::size_t>(index) < byId.size() ? byId[static_cast<std::size_t>(index)] : nullptr;
    if (entry == nullptr || !entry->hasShot)
        drawLogo();
    else if (entry->shotImage == nullptr)
        screen.blitFile("shots/" + entry->fileKey + ".bmp", corner);
    else
        screen.blit(*entry->shotImage, corner);
}

// Every pattern, or one group's: the cursor starts on the entry "bullet"
// names ("bullet" is a catalogue index; one from a file the catalogue has
// since shrunk past counts as the first entry), or on the list's first row
// when the list does not hold it; the panels show the entry under the cursor.
void Select::patternListMenu(const std::vector<const BulletDescription*>& members, SelectState back) {
    const auto& byId = game.getCatalogue()->entriesById();
    if (members.empty() || byId.empty()) {
        state = back;
        return;
    }
    std::vector<std::string> items;
    for (const BulletDescription* m : members)
        items.push_back(m->title);
    drawPanels();
    framePlayfield();

    unsigned cur = readUnsigned("bullet");
    if (cur >= byId.size())
        cur = 0;
    const auto same = std::find(members.begin(), members.end(), byId[cur]);
    int cursor = same == members.end() ? 0 : static_cast<int>(same - members.begin());
    const auto show = [&] {
        const BulletDescription& entry = *members[static_cast<std::size_t>(cursor)];
        cur = static_cast<unsigned>(entry.id);
        showPatternInfo(entry);
        drawPreview(static_cast<int>(cur));
    };
    show();
    unsigned top = firstRowFor(cursor);
    drawLines(items, listPosition(), kListSpacing, kListRows, top);
    for (;;) {
        switch (listMenu(items, listPosition(), kListSpacing, cursor, top, kListRows)) {
        case Cancel: state = back; return;
        case Abort: return;
        case Up:
        case Down: show(); break;
        case Confirm:
            settings["bullet"] = std::to_string(cur);
            state = PatternDetails;
            return;
        default: break;
        }
    }
}

void Select::patternMenu() {
    std::vector<const BulletDescription*> all;
    for (const auto& entry : game.getCatalogue()->entries())
        all.push_back(entry.get());
    patternListMenu(all, ModeMenu);
}

void Select::groupMenu() {
    const PatternCatalogue& catalogue = *game.getCatalogue();
    const auto& keys = catalogue.groupKeys();
    std::vector<std::string> items;
    for (const auto& key : keys)
        items.push_back(catalogue.groupTitle(key));
    drawPanels();
    framePlayfield();
    if (items.empty()) {  // nothing to choose from: a catalogue without groups
        state = ModeMenu;
        return;
    }
    const auto chosen = std::find(keys.begin(), keys.end(), readText("group"));
    int cursor = chosen == keys.end() ? 0 : static_cast<int>(chosen - keys.begin());
    unsigned top = firstRowFor(cursor);
    drawLines(items, listPosition(), kListSpacing, kListRows, top);
    for (;;) {
        switch (listMenu(items, listPosition(), kListSpacing, cursor, top, kListRows)) {
        case Cancel: state = ModeMenu; return;
        case Abort: return;
        case Confirm:
            settings["group"] = keys[static_cast<std::size_t>(cursor)];
            state = GroupPatternMenu;
            return;
        default: break;
        }
    }
}

void Select::groupPatternMenu() {
    const auto members = game.getCatalogue()->entriesOfGroup(readText("group"));
    patternListMenu(std::vector<const BulletDescription*>(members.begin(), members.end()), GroupMenu);
}
