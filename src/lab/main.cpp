// torvex-lab: plays pattern files headless on the game's own turn and
// reports what a player meets; lints them; watches one while it is edited.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/lint.h"
#include "lab/report.h"
#include "game.h"
#include "lab/session.h"
#include "lab/sheet.h"
#include "lab/survival.h"
#include "lab/watch.h"

namespace fs = std::filesystem;

namespace {

// This text goes to standard output for --help and to standard error after a bad command line.
// Some defaults it quotes are set in code: seeds 1-5 and one job in Arguments, 20000 survival
// turns in parseArguments. Change both places together.
const char* const kUsage =
    "usage: torvex-lab [options] PATTERN...\n"
    "  plays each pattern (.xml, .lua, .bml) on the game's turn, flown by the computer committee,\n"
    "  and prints one line per pattern\n"
    "  --turns N          turns to play (default 3600)\n"
    "  --rank R           rank from 0 to 1 (default 0.5)\n"
    "  --json             one JSON object per line\n"
    "  --shot FILE.bmp    the field at peak density, at the size the details page shows\n"
    "  --trails FILE.bmp  every object's path over the run\n"
    "  --model PREFIX     the committee's game as a replay with its -conf.dat\n"
    "  --inspection FILE  the five lines of the pattern's inspection record\n"
    "  --still            the ship stands still instead of the committee flying it\n"
    "  --untouchable      nothing hits the ship, so every pattern plays all its turns\n"
    "                     (not with --model)\n"
    "  --lint             report mistakes as file:line: message; exit status 1 when any\n"
    "  --watch PATTERN    play the pattern in a window and reload it whenever it is saved\n"
    "  --cpu              with --watch: let the computer steer\n"
    "  --catalogue        play every built-in pattern of the game folder's catalogue\n"
    "  --sheet FILE.bmp   with --catalogue: a contact sheet of their screenshots\n"
    "  --table            with --catalogue: a Markdown table of the patterns (UTF-8)\n"
    "  --table-file FILE  with --catalogue: the same table into FILE, the lines still printed\n"
    "  --data DIR         the game folder (default: the folder of this program)\n"
    "  --voters FILE      the committee's voter list (default: the game folder's save/cpuconf)\n"
    "  --seed N           the random seed every game starts from (default 20061)\n"
    "  --survival         the survival table: every built-in pattern and every PATTERN (a folder\n"
    "                     gives all its patterns), still ship and committee, seed by seed; exit\n"
    "                     status 1 when the committee fails a game (default 20000 turns)\n"
    "  --seeds A-B        with --survival: the seeds to play (default 1-5)\n"
    "  --jobs N           with --survival: worker threads (default 1)\n"
    "  A FILE or PREFIX ending in / names a folder: each pattern writes its own file there.\n";

// The command line after parsing. An empty file or folder name means that the option was not
// given, so these need no flags of their own.
struct Arguments {
    LabOptions options;
    bool json = false;
    bool lint = false;
    bool watch = false;
    bool cpu = false;
    bool catalogue = false;
    bool table = false;
    bool survival = false;
    // Tells a typed --turns from the default, so that --survival can bring its own default without
    // overriding the user's number.
    bool turnsGiven = false;
    // Both ends are played: 1 and 5 make five seeds.
    unsigned firstSeed = 1, lastSeed = 5;
    int jobs = 1;
    std::string sheetFile;
    std::string tableFile;
    std::string dataFolder;
    std::string voterList;
    std::vector<std::string> patterns;
};

// Ends the process with status 2, distinct from the 1 that main returns for failed runs and lint
// findings. Callers rely on it not returning: they go on to use the value they have just refused
// or accepted.
[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "torvex-lab: " << message << "\n" << kUsage;
    std::exit(2);
}

// Accepts the text only when stod consumes all of it: for "12x" used is 2 against a size of 3, so
// it is refused.
double numberArgument(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        // stod throws when it finds no number or one out of range. Zero makes the size test below
        // fail for text that is not empty.
        used = 0;
    }
    // Empty text would pass the size comparison, 0 against 0, so it has its own test. stod also
    // reads "inf" and "nan", which isfinite turns away.
    if (used != text.size() || text.empty() || !std::isfinite(value))
        usageError(option + " needs a number, not \"" + text + "\"");
    return value;
}

unsigned seedArgument(const std::string& option, const std::string& text) {
    const double n = numberArgument(option, text);
    // The range is tested before the cast, because converting a double that unsigned cannot hold
    // is undefined. A double holds every 32-bit whole number exactly, so no seed is rounded.
    if (n < 0 || n > 4294967295.0 || n != std::floor(n))
        usageError(option + " needs whole numbers from 0 to 4294967295");
    return static_cast<unsigned>(n);
}

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next word as the option's value and moves i onto it, so the loop does not read
        // it again as an option or a pattern. Each call consumes a word, so an option calls it
        // once. The word is taken even when it starts with a dash.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--turns") {
            const double n = numberArgument(arg, value());
            if (n < 1 || n > 1e7 || n != std::floor(n))
                usageError("--turns needs a whole number from 1 to 10000000");
            a.options.turns = static_cast<int>(n);
            a.turnsGiven = true;
        } else if (arg == "--rank") {
            a.options.rank = numberArgument(arg, value());
            if (a.options.rank < 0 || a.options.rank > 1)
                usageError("--rank needs a number from 0 to 1");
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--shot") {
            a.options.shotFile = value();
        } else if (arg == "--trails") {
            a.options.trailsFile = value();
        } else if (arg == "--model") {
            a.options.modelPrefix = value();
        } else if (arg == "--inspection") {
            a.options.inspectionFile = value();
        } else if (arg == "--still") {
            a.options.still = true;
        } else if (arg == "--untouchable") {
            a.options.untouchable = true;
        } else if (arg == "--lint") {
            a.lint = true;
        } else if (arg == "--watch") {
            a.watch = true;
        } else if (arg == "--cpu") {
            a.cpu = true;
        } else if (arg == "--catalogue") {
            a.catalogue = true;
        } else if (arg == "--sheet") {
            a.sheetFile = value();
        } else if (arg == "--table") {
            a.table = true;
        } else if (arg == "--table-file") {
            a.tableFile = value();
        } else if (arg == "--data") {
            a.dataFolder = value();
        } else if (arg == "--voters") {
            a.voterList = value();
        } else if (arg == "--seed") {
            a.options.seed = seedArgument(arg, value());
        } else if (arg == "--survival") {
            a.survival = true;
        } else if (arg == "--seeds") {
            const std::string range = value();
            const std::size_t dash = range.find('-');
            a.firstSeed = seedArgument(arg, range.substr(0, dash));
            // "3-7" gives 3 and 7. "4" has no dash, so substr above takes the whole text and both
            // ends become 4. An empty side, as in "3-", is refused by numberArgument.
            a.lastSeed = dash == std::string::npos ? a.firstSeed : seedArgument(arg, range.substr(dash + 1));
            // The order is tested first because the subtraction is unsigned and would wrap. The
            // difference is one less than the number of seeds: 1-1000 differs by 999 and passes.
            if (a.lastSeed < a.firstSeed || a.lastSeed - a.firstSeed >= 1000)
                usageError("--seeds needs A-B with A <= B, at most 1000 seeds");
        } else if (arg == "--jobs") {
            const double n = numberArgument(arg, value());
            if (n < 1 || n > 64 || n != std::floor(n))
                usageError("--jobs needs a whole number from 1 to 64");
            a.jobs = static_cast<int>(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here: the size test lets it through as a pattern name.
            usageError("unknown option " + arg);
        } else {
            a.patterns.push_back(arg);
        }
    }
    // Decided after the loop, so that --turns and --survival work in either order.
    if (a.survival && !a.turnsGiven)
        a.options.turns = 20000;
    if (a.patterns.empty() && !a.catalogue && !a.survival)
        usageError("no pattern given");
    if ((!a.sheetFile.empty() || a.table || !a.tableFile.empty()) && !a.catalogue)
        usageError("--sheet, --table and --table-file go with --catalogue");
    if (a.watch && a.patterns.size() != 1)
        usageError("--watch takes one pattern");
    // The game plays a model back with a ship it can hit: a replay of an
    // untouchable ship would part from its record at the first bullet.
    if (a.options.untouchable && !a.options.modelPrefix.empty())
        usageError("--model and --untouchable do not go together: the game's ship can be hit");
    return a;
}

// The lab sits beside the game in its folder.
std::string programFolder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// An output name ending in "/" is a folder: the pattern's own name goes in it.
std::string outputFor(const std::string& given, const std::string& pattern, const std::string& extension) {
    // An empty name must stay empty: LabSession::play reads it as "this output is not wanted".
    if (given.empty())
        return given;
    if (given.back() == '/') {
        fs::create_directories(given);
        // With extension ".bmp", "out/" and "bosses.d/fan.xml" give "out/fan.bmp", made absolute.
        // The model passes an empty extension, since writeModel adds its own endings to the
        // prefix.
        return absolutePath(given + fs::path(pattern).stem().string() + extension);
    }
    // The session has moved the process into its scratch folder, which it deletes at the end. A
    // relative name would be written there and lost.
    return absolutePath(given);
}

// Builds the plan, plays it and returns the exit status. From the lab options it takes just the
// turns and the rank; the seeds come from the --seeds range.
int survivalTable(const Arguments& a, const std::string& data) {
    SurvivalPlan plan;
    plan.turns = a.options.turns;
    plan.rank = a.options.rank;
    plan.jobs = a.jobs;
    // The end test stands inside the body because lastSeed may be 4294967295: a "seed <= lastSeed"
    // condition would then hold for every unsigned value, and the loop would wrap to 0 and go on.
    for (unsigned seed = a.firstSeed;; ++seed) {
        plan.seeds.push_back(seed);
        if (seed == a.lastSeed)
            break;
    }
    LabSession session(data, false, &std::cerr, a.voterList);
    for (const CatalogueEntry& e : session.builtInPatterns())
        plan.patterns.push_back({"bosses.d/" + fs::path(e.path).filename().string(), e.path});
    for (const std::string& given : a.patterns) {
        const std::string path = absolutePath(given);
        if (fs::is_directory(path)) {
            // The label keeps the folder as the user typed it, while the path played is the one
            // patternsInFolder gives: "mine" holding a.xml is listed as "mine/a.xml".
            for (const std::string& file : patternsInFolder(path))
                plan.patterns.push_back({(fs::path(given) / fs::path(file).filename()).string(), file});
        } else {
            plan.patterns.push_back({given, path});
        }
    }
    const std::vector<SurvivalGame> games = playSurvival(session, plan);
    std::cout << survivalTable(plan, games) << std::flush;
    // The table is already printed, so a failing run still shows its games. One failed game is
    // enough for status 1.
    for (const SurvivalGame& g : games)
        if (!committeePasses(g, plan.turns))
            return 1;
    return 0;
}

// Goes through all the files instead of stopping at the first finding. The paths are used as
// typed, which works because main calls this before a LabSession changes the current folder.
int lintAll(const std::vector<std::string>& patterns) {
    bool found = false;
    for (const std::string& pattern : patterns)
        for (const LintFinding& f : lintPatternFile(pattern)) {
            std::cout << f.text() << "\n";
            found = true;
        }
    std::cout << std::flush;
    return found ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The start folder is fixed by the first call and does not change afterwards, so this must run
    // before a session moves the process elsewhere.
    rememberStartFolder();
    Arguments a = parseArguments(argc, argv);
    // The modes are tried in order: lint, survival, watch, then plain play. When several are
    // given, the first one wins and the others are ignored.
    if (a.lint)
        return lintAll(a.patterns);
    const std::string data = absolutePath(a.dataFolder.empty() ? programFolder() : a.dataFolder);
    try {
        if (a.survival)
            return survivalTable(a, data);
        if (a.watch)
            return watchPattern(data, absolutePath(a.patterns.front()), a.cpu, a.options);

        // One session serves all the jobs. LabSession::start sets the pattern, pilot, rank and
        // seed anew for each, so every job starts from the same seed.
        LabSession session(data, false, &std::cerr, a.voterList);
        struct Job {
            std::string name;  // as the results name it
            std::string path;  // absolute
            std::string title, group;  // Shift-JIS, for catalogue entries
        };
        // Patterns from the command line come first, then the catalogue. Only catalogue entries
        // have a title and a group.
        std::vector<Job> jobs;
        for (const std::string& p : a.patterns)
            jobs.push_back({p, absolutePath(p), "", ""});
        if (a.catalogue)
            for (const CatalogueEntry& e : session.builtInPatterns())
                jobs.push_back({"bosses.d/" + fs::path(e.path).filename().string(), e.path, e.title, e.groupTitle});
        int status = 0;
        // results[i] belongs to jobs[i]; the table and the sheet below pair them by index, so a
        // failed pattern must keep its place too.
        std::vector<LabResult> results;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs.size() > 1)
                std::cerr << "[" << i + 1 << "/" << jobs.size() << "] " << jobs[i].name << std::endl;
            // A fresh copy for each job, because outputFor turns the names given by the user into
            // this pattern's own.
            LabOptions options = a.options;
            options.shotFile = outputFor(a.options.shotFile, jobs[i].path, ".bmp");
            options.trailsFile = outputFor(a.options.trailsFile, jobs[i].path, ".bmp");
            options.keepPicture = !a.sheetFile.empty();
            options.inspectionFile = outputFor(a.options.inspectionFile, jobs[i].path, ".dat");
            options.modelPrefix = outputFor(a.options.modelPrefix, jobs[i].path, "");
            LabResult result = session.play(jobs[i].path, options);
            // play fills in the absolute path; the output shows the shorter job name instead.
            result.file = jobs[i].name;
            if (!a.table)
                std::cout << (a.json ? jsonLine(result) : textLine(result)) << std::endl;
            // An error while playing is stored in the result, so the remaining patterns still run
            // and the status turns 1. A picture or record that cannot be written throws instead
            // and ends the whole run.
            if (!result.error.empty()) {
                std::cerr << jobs[i].name << ": " << result.error << std::endl;
                status = 1;
            }
            results.push_back(std::move(result));
        }
        if (a.table || !a.tableFile.empty()) {
            std::vector<TableRow> rows;
            // The rows point into results, so results must not grow or move until the table is
            // made.
            for (std::size_t i = 0; i < jobs.size(); ++i)
                rows.push_back({jobs[i].title, jobs[i].group, &results[i]});
            const std::string table = markdownTable(rows);
            if (a.table)
                std::cout << table << std::flush;
            if (!a.tableFile.empty()) {
                std::ofstream out(absolutePath(a.tableFile), std::ios::trunc | std::ios::binary);
                out << table;
                // A file that did not open and a write that failed both leave the stream in a
                // failed state, so this one test after the flush catches either.
                if (!out.flush())
                    throw std::runtime_error(a.tableFile + ": cannot be written");
            }
        }
        if (!a.sheetFile.empty()) {
            std::vector<SheetCell> cells;
            // The cells borrow the pictures, which results keep alive until the sheet is drawn.
            // They exist because keepPicture was set for every job.
            for (std::size_t i = 0; i < jobs.size(); ++i)
                cells.push_back({results[i].picture.get(), jobs[i].title, sheetFigure(results[i])});
            drawContactSheet(cells, 9, absolutePath(a.sheetFile), session.game().getFont());
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "torvex-lab: " << e.what() << std::endl;
        return 1;
    }
}
