/*
 * Measures how long the flown ship outlives a still one, over every pairing of pattern and seed,
 * and formats the result as a table. The plan becomes a numbered job list that every process holds
 * in the same order, and each process plays its own share of it. Forked workers send their games
 * back through pipes as text lines, and the job number puts each game in its place. The table then
 * relies on that order to match games with patterns and seeds.
 */
#include "lab/survival.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "lab/session.h"

namespace fs = std::filesystem;

bool committeePasses(const SurvivalGame& game, int turns) {
    // An error fails the game whatever the turns. Otherwise a still ship hit at turn 100 asks for
    // 500 turns, or for the full run if that is shorter. The product is taken in long long, as
    // five times a large int could overflow.
    return game.error.empty() && (game.committee >= turns || game.committee >= 5 * static_cast<long long>(game.still));
}

std::vector<std::string> patternsInFolder(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".xml" || ext == ".lua" || ext == ".bml"))
            out.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order; sorting gives the same list on every run.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// One pairing to play. Its index in the job list is its identity between processes.
struct Job {
    std::size_t pattern;
    unsigned seed;
};

// Pattern by pattern, seed by seed: with 3 seeds, pattern 1 and its last seed are job 1 * 3 + 2 =
// 5. survivalTable counts through the games in this same order.
std::vector<Job> jobsOf(const SurvivalPlan& plan) {
    std::vector<Job> jobs;
    for (std::size_t p = 0; p < plan.patterns.size(); ++p)
        for (unsigned seed : plan.seeds)
            jobs.push_back({p, seed});
    return jobs;
}

// An error must stay on one line, because receive takes each newline as the end of a game.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

// Both runs share turns, rank and seed, so only the pilot differs. If both end in an error, the
// still run's is kept.
SurvivalGame playOne(LabSession& session, const SurvivalPlan& plan, const Job& job) {
    SurvivalGame game;
    game.pattern = job.pattern;
    game.seed = job.seed;
    LabOptions options;
    options.turns = plan.turns;
    options.rank = plan.rank;
    options.seed = job.seed;
    options.still = true;
    const LabResult still = session.play(plan.patterns[job.pattern].path, options);
    options.still = false;
    const LabResult flown = session.play(plan.patterns[job.pattern].path, options);
    game.still = still.survived;
    game.committee = flown.survived;
    game.error = oneLine(!still.error.empty() ? still.error : flown.error);
    return game;
}

// The games of one worker: every jobs-th, so that the slow patterns spread.
std::vector<std::pair<std::size_t, SurvivalGame>> work(LabSession& session, const SurvivalPlan& plan,
                                                       const std::vector<Job>& jobs, int worker) {
    std::vector<std::pair<std::size_t, SurvivalGame>> out;
    // With 7 jobs and 3 processes, worker 1 plays jobs 1 and 4, so no job is played twice.
    for (std::size_t i = static_cast<std::size_t>(worker); i < jobs.size(); i += static_cast<std::size_t>(plan.jobs)) {
        const SurvivalGame g = playOne(session, plan, jobs[i]);
        std::cerr << "[" << i + 1 << "/" << jobs.size() << "] " << plan.patterns[g.pattern].name << " seed " << g.seed
                  << ": still " << g.still << ", committee " << g.committee << std::endl;
        out.push_back({i, g});
    }
    return out;
}

// A forked worker's games travel back as lines of "job still committee error".
void send(int fd, const std::vector<std::pair<std::size_t, SurvivalGame>>& games) {
    std::ostringstream lines;
    for (const auto& [i, g] : games)
        lines << i << " " << g.still << " " << g.committee << " " << g.error << "\n";
    const std::string text = lines.str();
    std::size_t written = 0;
    // A pipe may take only part of the text, so the rest is offered again. After a real failure
    // the unsent games are simply missing, and playSurvival marks them.
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

std::vector<std::pair<std::size_t, SurvivalGame>> receive(int fd, const std::vector<Job>& jobs) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that every write end is closed, which is how a worker says it has finished.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    std::vector<std::pair<std::size_t, SurvivalGame>> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::size_t i = 0;
        SurvivalGame g;
        // A damaged or cut line is dropped here, and the range check keeps the index usable for
        // jobs and for the caller's list.
        if (!(fields >> i >> g.still >> g.committee) || i >= jobs.size())
            continue;
        // Skips the blank after the third number; the rest of the line, blanks included, is the
        // error, or empty if there was none.
        fields.get();
        std::getline(fields, g.error);
        g.pattern = jobs[i].pattern;
        g.seed = jobs[i].seed;
        out.push_back({i, g});
    }
    return out;
}

}  // namespace

// Each further worker is a process of its own, a copy of this one with the
// session as it stands: a session is the one game of its process, and the
// games write nothing to the scratch folder they then share. This process
// is worker 0.
std::vector<SurvivalGame> playSurvival(LabSession& session, const SurvivalPlan& plan) {
    const std::vector<Job> jobs = jobsOf(plan);
    struct Worker {
        pid_t pid;
        int fd;  // its games come from here
    };
    std::vector<Worker> workers;
    for (int w = 1; w < plan.jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("cannot make a pipe for a survival worker");
        // A fork copies unwritten output too, and the child's first message on cerr would flush
        // its copy of cout, printing it twice.
        std::cout << std::flush;
        std::cerr << std::flush;
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("cannot start a survival worker");
        if (pid == 0) {
            close(fds[0]);
            // The child inherits the read ends of the workers started earlier; only the parent
            // reads them.
            for (const Worker& other : workers)
                close(other.fd);
            int status = 0;
            try {
                send(fds[1], work(session, plan, jobs, w));
            } catch (const std::exception& e) {
                std::cerr << "torvex-lab: " << e.what() << std::endl;
                status = 1;
            }
            close(fds[1]);
            // Without the session's destructor, which would remove the
            // scratch folder the other workers still play in.
            _exit(status);
        }
        // The parent must give up its copy of the write end, or receive would wait forever for the
        // end of the data.
        close(fds[1]);
        workers.push_back({pid, fds[0]});
    }
    std::vector<SurvivalGame> games(jobs.size());
    std::vector<bool> done(jobs.size(), false);
    auto keep = [&](const std::vector<std::pair<std::size_t, SurvivalGame>>& played) {
        for (const auto& [i, g] : played) {
            games[i] = g;
            done[i] = true;
        }
    };
    // The parent plays its own share before it reads. A worker whose text overfills the pipe waits
    // in write until then.
    keep(work(session, plan, jobs, 0));
    for (const Worker& worker : workers) {
        // Reading comes before waitpid: a worker blocked on a full pipe could not exit, and both
        // sides would wait for each other.
        keep(receive(worker.fd, jobs));
        close(worker.fd);
        int status = 0;
        waitpid(worker.pid, &status, 0);
    }
    // Games that never came back keep zero turns and get an error, so committeePasses counts them
    // as failed.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (!done[i]) {
            games[i].pattern = jobs[i].pattern;
            games[i].seed = jobs[i].seed;
            games[i].error = "its worker ended before playing it";
        }
    return games;
}

std::string survivalTable(const SurvivalPlan& plan, const std::vector<SurvivalGame>& games) {
    // At least the length of the heading "pattern".
    std::size_t nameWidth = 7;
    for (const SurvivalPattern& p : plan.patterns)
        nameWidth = std::max(nameWidth, p.name.size());
    std::ostringstream s;
    s << std::left << std::setw(static_cast<int>(nameWidth)) << "pattern";
    for (unsigned seed : plan.seeds)
        s << "  " << std::right << std::setw(13) << ("seed " + std::to_string(seed));
    s << "  " << std::right << std::setw(7) << "worst" << "\n";
    int failing = 0;
    std::ostringstream failures;
    // Runs on across the patterns and is not reset per row, so the games must be in job order.
    std::size_t g = 0;
    for (std::size_t p = 0; p < plan.patterns.size(); ++p) {
        s << std::left << std::setw(static_cast<int>(nameWidth)) << plan.patterns[p].name;
        double worst = -1;
        for (std::size_t k = 0; k < plan.seeds.size(); ++k, ++g) {
            const SurvivalGame& game = games[g];
            const bool passes = committeePasses(game, plan.turns);
            // The blank in place of the star keeps the numbers aligned.
            std::string cell = std::to_string(game.still) + "/" + std::to_string(game.committee) + (passes ? " " : "*");
            s << "  " << std::right << std::setw(13) << cell;
            // 1e9 stands for a full run and prints as "all" when no seed did worse. Still 400 and
            // committee 1000 give 2.5, a failing cell unless 1000 turns were the whole run. A
            // still count of zero divides as 1.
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
