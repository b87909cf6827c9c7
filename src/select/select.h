#pragma once
// The menus between games: one object runs a small state machine whose
// states are screens (title, mode menu, pattern and group lists, settings
// page, details page, ...). Each screen runs until the player chooses, writes
// the next state and returns. The choices live in the settings map, saved as
// "save/conf" after every screen and copied into Conf by applySettings.
// The Game owns it and builds a fresh one every time play returns to the
// menus; it knows it only as Menus, and the screens act on the game only
// through GameControl. Each screen lives in a file of its own in this folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "select/itemfile.h"
#include "select/menupainter.h"
#include "select/menus.h"
#include "stores/ranking.h"
#include "util/confmap.h"
#include "world/playsettings.h"

struct BulletDescription;
struct ReplaySlotCheck;

// Longest player name we accept, in bytes.
constexpr std::size_t kMaxPlayerNameBytes = 32;

// The name becomes part of statistics file paths, so only a name that
// cannot leave "save/" counts: not empty, at most 32 bytes, no "/", "\",
// "..", and no control bytes.
bool isUsablePlayerName(const std::string& name);

// Whether the special mode plays with a fixed value instead of this key's.
bool specialOverrides(const std::string& key);

// The lower right panel's lines for an entry: the player's evasion rate and
// best special rank, then the inspection figures when it was measured.
std::vector<std::string> patternRecordLines(const BulletDescription& entry, bool english = false);

class Select : public MenuPainter, public Menus {
public:
    // input is the game's (not owned).
    Select(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input);
    // The temporary object the game builds at start-up only to apply the
    // saved settings: no input, no rankings.
    static std::unique_ptr<Select> forStartup(Screen& screen, Conf& conf, GameControl& game);
    ~Select() override;

    MenusEnd run() override;
    // One round of run: the current state's screen, then the save. Gives
    // run's result when the round ends the menus.
    std::optional<MenusEnd> runScreen();
    // For a pattern given on the command line: the saved settings are read
    // (not applied) and the game plays in select mode.
    void prepareCommandLinePlay() override;
    MenusMemory takeMemory() override;
    // Goes on from what the last round left (makeMenus).
    void carryOn(MenusMemory memory);
    void loadSettings();
    // The settings map into the shell's settings and the layout, and into
    // the settings of the game the menus would start now (nextGame), which
    // begin from a new game's every time.
    void applySettings();
    const PlaySettings& nextGame() const { return play; }

    // Side panels of the large layout.
    void showPatternInfo(const BulletDescription& entry) override;
    void showPatternInfoAt(int index);
    void showMessage(const std::string& text) override;
    // The lower left panel: catalogue index's screenshot, or the logo for
    // the all-patterns entry and a pattern without one.
    void drawPreview(int index) override;
    void skinChanged() override { loadLogo(); }
    static constexpr int kPreviewWidth = 150;   // a screenshot's size
    static constexpr int kPreviewHeight = 200;

    // How settingsPage ends: an item row confirmed, cancel, abort (the list's
    // own values), or extra row k confirmed (kExtraRowConfirmed + k).
    static constexpr int kItemConfirmed = Confirm;
    static constexpr int kPageCancelled = Cancel;
    static constexpr int kPageAborted = Abort;
    static constexpr int kExtraRowConfirmed = 7;
    // One settings page drawn from an item file.
    int settingsPage(const std::string& itemFile, const Vector2& labelPos, const Vector2& valuePos,
                     const Vector2& descriptionPos, int spacing, const std::vector<std::string>& extraRows = {});

    // The settings name when it is usable as a player name, else empty.
    std::string playerName() const;

    // Around a game. recordScore enters the result into the rankings under
    // the player's name; showRanking draws them without clearing or waiting.
    void recordScore(std::int32_t score, bool special) override;
    void showRanking() override;
    // Asks for a player name and stores it in "name" and "save/names"; the
    // state becomes Quit when the window is closed.
    void nameEntry();
    // When a game has stopped: the line saying what to press next, in the
    // message bar or, in the small layout, across the field away from the
    // ship (shipY, field pixels).
    void showWhatNext(double shipY) override;
    // Saves the last game's replay under the keys pressed.
    AfterGameEnd afterGame() override;
    // path without suffix ("replay/3", "model/" + key): the replay's
    // settings become nextGame, to be handed over, and the game loads its
    // playback. A replay whose files do not belong together, or whose
    // pattern file is gone or changed, is not started: the state becomes
    // PatternDetails and the result is false.
    bool startReplay(const std::string& path);

    // The statistics files the game could not write; the after-game screen
    // says so.
    void statisticsNotSaved(const std::vector<std::string>& files) override;

    // Saves that failed and are yet to be said on a screen with room for
    // the line (the title, the replay list, the after-game screen): each as
    // its Japanese and English word. The game hands them to the next menus.
    UnsaidFailures unsaved;

    std::int32_t state = Title;
    std::int32_t previousState = Title;
    ConfMap settings;
    Rankings rankings;  // with lastRankIndex and lastScore
    bool startupApply = false;

protected:
    void abortTo(SelectState next) override { state = next; }

private:
    // The screens.
    void titleScreen();
    void modeMenu();
    void patternMenu();
    void groupMenu();
    void groupPatternMenu();
    void patternListMenu(const std::vector<const BulletDescription*>& members, SelectState back);
    void patternDetails();
    void configMenu();
    void replayMenu();

    // The game the menus start: the game takes nextGame, and the menus
    // keep it as what the last game was played with.
    void handOverGame();
    // fps, the ship's speeds and the committee's weight, which every mode
    // reads.
    void readEveryModesSettings(PlaySettings& into);

    void saveReplayUnder(const std::string& name);
    std::string currentPatternKey();
    ConfMap replaySettings() const;
    // Why the replay looked at cannot be played, as the screen says it
    // (label names the replay); none when it can. The reason, naming the
    // file, goes to standard error.
    std::optional<std::string> replayProblem(const ReplaySlotCheck& check, const std::string& label);
    // One line in the place of the after-game screen's replay message.
    void showNote(const std::string& text);

    // Something the player's files could not take: named once on standard
    // error, and kept to be said on the screen (Japanese word, English word).
    void saveFailed(const std::string& file, const char* word, const char* englishWord);
    void showSaveFailures();


    void chooseLayout();
    void largeLayoutWithPanels();
    void ensureLargeLayout();
    void framePlayfield();
    // The settings read as the kinds of the setting table; a missing key
    // reads as its default, and so does a value that is none of the
    // setting's values, after one warning line.
    unsigned readUnsigned(const std::string& key);
    int readNumber(const std::string& key);
    double readReal(const std::string& key);
    bool readFlag(const std::string& key) const;
    std::string readText(const std::string& key);
    Vector2 readSize(const std::string& key);

    PlaySettings play;    // what applySettings read for the next game
    PlaySettings handed;  // what the last game handed over was made with
    std::string settingsFile = "save/conf";  // where the map was read from, for warnings
    bool startingReplay = false;             // startReplay applies the replay's settings
    bool droppedSettings = false;            // an apply dropped a damaged value
};
