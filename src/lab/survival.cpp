/*
 * Plays each pattern of a plan with each seed twice, once with the ship still and once flown by
 * the committee, and sets the results out as a text table. The plan becomes a flat list of jobs,
 * which threads share out by index, and each result lands at its job's index. The table walks
 * patterns and seeds in that same order, so it must be given the plan the games were played from.
 */
#include "lab/survival.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "lab/session.h"

namespace fs = std::filesystem;

// With 3600 turns, a still ship that lasted 200 asks 5 x 200 = 1000 of the committee; one that
// lasted 800 would ask 4000, so there playing all 3600 is enough. An error fails the game whatever
// the counts. The product is taken in long long so that it cannot overflow an int.
bool committeePasses(const SurvivalGame& game, int turns) {
    return game.error.empty() && (game.committee >= turns || game.committee >= 5 * static_cast<long long>(game.still));
}

std::vector<std::string> patternsInFolder(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".xml" || ext == ".lua" || ext == ".bml"))
            out.push_back(entry.path().string());
    }
    // Directory iteration has no promised order; sorting makes the list the same on each run.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

struct Job {
    std::size_t pattern;
    unsigned seed;
};

// Seeds run inside patterns, so pattern p with seed k is job p * seeds + k: with 2 seeds, pattern
// 3 and seed 1 make job 7. survivalTable counts on this order.
std::vector<Job> jobsOf(const SurvivalPlan& plan) {
    std::vector<Job> jobs;
    for (std::size_t p = 0; p < plan.patterns.size(); ++p)
        for (unsigned seed : plan.seeds)
            jobs.push_back({p, seed});
    return jobs;
}

// An error may span lines, but the table gives each failure one.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

SurvivalGame playOne(LabLane& lane, const SurvivalPlan& plan, const Job& job) {
    SurvivalGame game;
    game.pattern = job.pattern;
    game.seed = job.seed;
    LabOptions options;
    options.turns = plan.turns;
    options.rank = plan.rank;
    options.seed = job.seed;
    // Both games get the same seed, rank and turns, so the pilot is the only option that differs
    // between them.
    options.still = true;
    const LabSurvival still = lane.survive(plan.patterns[job.pattern].path, options);
    options.still = false;
    const LabSurvival flown = lane.survive(plan.patterns[job.pattern].path, options);
    game.still = still.survived;
    game.committee = flown.survived;
    // The still game's error wins; the committee's shows only when the still game had none.
    game.error = oneLine(!still.error.empty() ? still.error : flown.error);
    return game;
}

// What the workers tell while they play: one line per game, whole.
class Progress {
public:
    // Writes through a stream of its own on the given buffer, because std::cerr is silenced while
    // the games run.
    Progress(std::streambuf* errors, std::size_t games) : out(errors), games(games) {}
    // The lock keeps lines from mixing. The number is the job's place in the list, not a count of
    // games finished, so with several workers it can jump about.
    void played(std::size_t i, const std::string& name, const SurvivalGame& g) {
        const std::lock_guard<std::mutex> lock(guard);
        out << "[" << i + 1 << "/" << games << "] " << name << " seed " << g.seed << ": still " << g.still
            << ", committee " << g.committee << std::endl;
    }

private:
    std::mutex guard;
    std::ostream out;
    std::size_t games;
};

// The games of one worker: every jobs-th, so that the slow patterns spread.
// Each goes into its own place of games, which no other worker writes.
void work(LabLane& lane, const SurvivalPlan& plan, const std::vector<Job>& jobs, std::size_t worker,
          std::size_t workers, std::vector<SurvivalGame>& games, std::vector<char>& done, Progress& progress) {
    // With 3 workers, worker 1 plays jobs 1, 4, 7 and so on; no two workers share an index, which
    // is why games and done need no lock.
    for (std::size_t i = worker; i < jobs.size(); i += workers) {
        games[i] = playOne(lane, plan, jobs[i]);
        // Set only once the game has returned, so a job cut short by an exception still counts as
        // not played.
        done[i] = 1;
        progress.played(i, plan.patterns[games[i].pattern].name, games[i]);
    }
}

}  // namespace

// Each worker is a thread with a lane of its own, so each game is a world of
// its own; the threads share the session's scratch folder (the process's
// current folder), which the games only read.
std::vector<SurvivalGame> playSurvival(LabSession& session, const SurvivalPlan& plan) {
    const std::vector<Job> jobs = jobsOf(plan);
    const std::size_t workers = static_cast<std::size_t>(std::max(1, plan.jobs));
    // Made here: a lane makes an SDL surface, and SDL is this thread's.
    std::vector<std::unique_ptr<LabLane>> lanes;
    for (std::size_t w = 0; w < workers; ++w)
        lanes.push_back(std::make_unique<LabLane>(session));
    // Full size before any thread starts: the workers write into places that must not move.
    std::vector<SurvivalGame> games(jobs.size());
    // char and not bool: std::vector<bool> packs its flags into shared words, and threads setting
    // neighbouring flags would race.
    std::vector<char> done(jobs.size(), 0);
    {
        // Lives in this block with the threads, so the streams are swapped before the first starts
        // and restored after the last is joined.
        QuietStreams quiet;
        Progress progress(quiet.loudErrors(), jobs.size());
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                // An exception that leaves a thread's function ends the whole process, so both
                // kinds are caught here and cost only this worker's remaining games.
                try {
                    work(*lanes[w], plan, jobs, w, workers, games, done, progress);
                } catch (const std::exception& e) {
                    // The rest of its games are marked below.
                    std::ostream(quiet.loudErrors()) << "torvex-lab: " << e.what() << std::endl;
                } catch (...) {
                    std::ostream(quiet.loudErrors()) << "torvex-lab: a survival worker failed" << std::endl;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    // A job left unplayed still gets its pattern, seed and an error, so the table shows it as 0/0
    // and counts it as failing.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (done[i] == 0) {
            games[i].pattern = jobs[i].pattern;
            games[i].seed = jobs[i].seed;
            games[i].error = "its worker ended before playing it";
        }
    return games;
}

std::string survivalTable(const SurvivalPlan& plan, const std::vector<SurvivalGame>& games) {
    std::size_t nameWidth = 7;
    for (const SurvivalPattern& p : plan.patterns)
        nameWidth = std::max(nameWidth, p.name.size());
    std::ostringstream s;
    s << std::left << std::setw(static_cast<int>(nameWidth)) << "pattern";
    for (unsigned seed : plan.seeds)
        s << "  " << std::right << std::setw(13) << ("seed " + std::to_string(seed));
    s << "  " << std::right << std::setw(7) << "worst" << "\n";
    int failing = 0;
    // Collected apart, because the count of failures is printed above the list.
    std::ostringstream failures;
    std::size_t g = 0;
    for (std::size_t p = 0; p < plan.patterns.size(); ++p) {
        s << std::left << std::setw(static_cast<int>(nameWidth)) << plan.patterns[p].name;
        double worst = -1;
        // g is not reset between patterns; it steps through games in job order, so games must hold
        // one entry for each pattern and seed.
        for (std::size_t k = 0; k < plan.seeds.size(); ++k, ++g) {
            const SurvivalGame& game = games[g];
            const bool passes = committeePasses(game, plan.turns);
            // The space where a star would go keeps the figures of passing and failing cells
            // aligned.
            std::string cell = std::to_string(game.still) + "/" + std::to_string(game.committee) + (passes ? " " : "*");
            s << "  " << std::right << std::setw(13) << cell;
            // 1e9 marks a committee that played every turn, printed as "all" when no seed did
            // worse. Otherwise 1200 turns against 240 give 5.0x, and a still ship hit at turn 0
            // counts as 1 to avoid dividing by zero.
            const double ratio = game.committee >= plan.turns ? 1e9 : double(game.committee) / std::max(1, game.still);
            if (worst < 0 || ratio < worst)
                worst = ratio;
            if (!passes) {
                ++failing;
                failures << "  " << plan.patterns[p].name << " seed " << game.seed << ": still " << game.still
                         << ", committee " << game.committee;
                if (!game.error.empty())
                    failures << " (" << game.error << ")";
                failures << "\n";
            }
        }
        std::ostringstream ratio;
        if (worst >= 1e9)
            ratio << "all";
        else
            ratio << std::fixed << std::setprecision(1) << worst << "x";
        s << "  " << std::right << std::setw(7) << ratio.str() << "\n";
    }
    s << "\ncells: turns still/committee, * where the committee fails (it must last 5x the still ship or all "
      << plan.turns << " turns)\n";
    s << failing << " of " << games.size() << " games fail the rule\n" << failures.str();
    return s.str();
}
