#include "select/select.h"

#include <iostream>
#include <utility>

#include "catalogue/bulletinfo.h"
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "stores/conf.h"
#include "util/sjis.h"

// A "\" inside a double-byte character (as in the second byte of some
// katakana) is no separator, so the walk goes by characters; a name cut off
// inside a character is refused, as it would swallow whatever follows it.
bool isUsablePlayerName(const std::string& name) {
    if (name.empty() || name.size() > kMaxPlayerNameBytes || name.find("..") != std::string::npos)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (isShiftJisLeadByte(b)) {
            if (i + 1 == name.size())
                return false;
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F || b == '/' || b == '\\')
            return false;
    }
    return true;
}

Menus::~Menus() = default;

Select::Select(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input)
    : MenuPainter(screen, conf, game, input) {
    if (input != nullptr)
        rankings.load();
}

std::unique_ptr<Select> Select::forStartup(Screen& screen, Conf& conf, GameControl& game) {
    auto made = std::make_unique<Select>(screen, conf, game, nullptr);
    made->startupApply = true;
    return made;
}

Select::~Select() = default;

std::unique_ptr<Menus> makeMenus(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input,
                                 MenusMemory memory) {
    auto made = std::make_unique<Select>(screen, conf, game, input);
    made->carryOn(std::move(memory));
    return made;
}

// The object that applies them is needed for nothing else.
void applySavedSettings(Screen& screen, Conf& conf, GameControl& game) {
    const auto startup = Select::forStartup(screen, conf, game);
    startup->loadSettings();
    startup->applySettings();
}

MenusMemory Select::takeMemory() { return MenusMemory{std::exchange(unsaved, {}), listRepeat, menuScrollRow}; }

void Select::carryOn(MenusMemory memory) {
    unsaved = std::move(memory.unsaid);
    listRepeat = memory.listRepeat;
    menuScrollRow = memory.scrollRow;
}

std::string Select::playerName() const {
    const auto found = settings.find("name");
    return found != settings.end() && isUsablePlayerName(found->second) ? found->second : std::string();
}

void Select::loadSettings() {
    settingsFile = "save/conf";
    generateConfMap(&std::cerr, settingsFile, settings);
}

// The file is the game's pattern: its entry counts the person's games of it
// under their name and gives the replay its title. Of the saved settings it
// plays with only those every mode reads.
void Select::prepareCommandLinePlay() {
    loadSettings();
    play = PlaySettings{};
    readEveryModesSettings(play);
    play.mode = GameMode::Select;
    play.actionKind = conf.commandLineKind;
    play.actionFile = conf.commandLinePattern;
    PatternCatalogue& catalogue = *game.getCatalogue();
    const std::optional<int> entry = catalogue.entryIndexOfFile(play.actionFile);
    BulletDescription* pattern = entry ? catalogue.entriesById()[static_cast<std::size_t>(*entry)] : nullptr;
    game.choosePattern(pattern);
    play.title = pattern != nullptr ? pattern->title : play.actionFile;
    catalogue.setPlayer(playerName());
    handOverGame();
}

void Select::handOverGame() {
    handed = play;
    game.startGame(handed);
}

void Select::saveFailed(const std::string& file, const char* word, const char* englishWord) {
    std::cerr << "warn: " << file << " could not be written" << std::endl;
    for (const auto& [known, english] : unsaved)
        if (known == word)
            return;
    unsaved.emplace_back(word, englishWord);
}

void Select::statisticsNotSaved(const std::vector<std::string>& files) {
    if (!files.empty())
        saveFailed(files.front() + (files.size() > 1 ? " (and " + std::to_string(files.size() - 1) + " more)" : ""),
                   "成績", "records");
}

void Select::showNote(const std::string& text) {
    screen.fillRect(Rect(5, 365, 295, 390, false), Colors::black);
    drawGlowText(text, Vector2(10, 370), Colors::white);
    // The cleared band, and the line's halo, reach over the left side of the
    // field's frame.
    if (game.hasPlayfieldView())
        framePlayfield();
    screen.flip();
}

// Said where a replay's save is, so that every failed save reads alike. The
// English gloss names what is lost when it is one thing; two do not fit
// the line beside their Japanese.
void Select::showSaveFailures() {
    if (unsaved.empty())
        return;
    std::string words;
    for (const auto& [word, english] : unsaved)
        words += (words.empty() ? "" : "・") + word;
    const std::string gloss = unsaved.size() == 1 ? unsaved.front().second + " not saved" : "not saved";
    showNote(words + "を保存できませんでした (" + gloss + ")");
    unsaved.clear();
}

// Every screen starts from the map as saved and leaves it saved, so a
// choice survives whatever the next screen does (even ending the program).
MenusEnd Select::run() {
    clearScreen();
    for (;;) {
        while (state != StartGame)
            if (const auto result = runScreen())
                return *result;
        applySettings();
        if (state == StartGame) {
            handOverGame();
            return MenusEnd::StartGame;
        }
    }
}

std::optional<MenusEnd> Select::runScreen() {
    game.waitForRelease();
    loadSettings();
    applySettings();
    while (playerName().empty() && state != Quit) {
        clearScreen();
        nameEntry();
    }
    clearScreen();
    const std::int32_t shown = state;
    switch (state) {
    case Title: titleScreen(); break;
    case ModeMenu: modeMenu(); break;
    case PatternMenu: patternMenu(); break;
    case GroupMenu: groupMenu(); break;
    case GroupPatternMenu: groupPatternMenu(); break;
    case PatternDetails: patternDetails(); break;
    case ConfigMenu: configMenu(); break;
    case ReplayMenu: replayMenu(); break;
    case PlayReplay:
        if (startReplay("replay/" + readText("replay_num"))) {
            handOverGame();
            game.getCatalogue()->setPlayer(playerName());
            return MenusEnd::StartGame;
        }
        // No game instead of a wrong one: back to the list, which says why.
        state = ReplayMenu;
        break;
    case Restart: return MenusEnd::NewMenus;
    case Quit: return MenusEnd::EndProgram;
    case StartGame: break;
    default: state = ModeMenu; break;
    }
    if (state != shown)
        previousState = shown;
    if (state == PatternMenu || state == StartGame)
        game.getCatalogue()->setPlayer(playerName());
    if (!saveConfMap(nullptr, "save/conf", settings))
        saveFailed("save/conf", "設定", "settings");
    return std::nullopt;
}

void Select::framePlayfield() {
    drawGlowFrame(playfieldRect.x - 2, playfieldRect.y - 2, playfieldRect.w + 4, playfieldRect.h + 4, Colors::white);
}

void Select::ensureLargeLayout() {
    if (game.hasPlayfieldView())
        return;
    game.setLayout(true);
    drawPanels();
    framePlayfield();
}

void Select::largeLayoutWithPanels() {
    if (!game.hasPlayfieldView())
        game.setLayout(true);
    drawPanels();
    framePlayfield();
}

// The list screens draw their own panels, so switching to the large layout
// here only sets the mode; with "fix_large" the layout never changes and the
// panels are drawn once, when it is first switched on.
void Select::chooseLayout() {
    const bool fixLarge = readFlag("fix_large");
    if (startupApply) {
        if (fixLarge) {
            game.setLayout(true);
            drawPanels();
            framePlayfield();
        } else {
            game.setLayout(false);
        }
        return;
    }
    if (fixLarge) {
        ensureLargeLayout();
        return;
    }
    switch (state) {
    case ModeMenu:
    case ConfigMenu:
    case Restart: game.setLayout(false); break;
    case PatternMenu:
    case GroupMenu:
    case GroupPatternMenu: game.setLayout(true); break;
    default: break;
    }
}
