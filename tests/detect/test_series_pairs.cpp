// The index of a folder's fingerprints against the plain comparison of every pair, the parallel
// children of a series' detection, and its cancel while several of them run.
#include "detect/audio_print.h"
#include "detect/parallel_jobs.h"
#include "detect/print_cache.h"
#include "detect/print_match.h"
#include "detect/segment_detect.h"
#include "detect/series_pairs.h"
#include "detect_fixture.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "platform/child_process.h"
#include "table/detect_text.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

namespace torvix {
namespace {

using test::detect_clips;
using test::season_clips;

struct Windows {
    std::vector<AudioPrint> heads;
    std::vector<AudioPrint> tails;
};

// The same episode through another encode: a few bits of some values differ, and the window
// starts a little later (its first values dropped), so the shared stretches lie elsewhere.
AudioPrint reencoded(AudioPrint p, unsigned seed) {
    std::mt19937 rng(seed);
    const std::size_t drop = rng() % 40;
    p.values.erase(p.values.begin(), p.values.begin() + static_cast<std::ptrdiff_t>(drop));
    p.start += static_cast<double>(drop) * p.step;
    for (std::uint32_t& v : p.values) {
        if (rng() % 8 == 0) {
            v ^= std::uint32_t{1} << (rng() % 32);
        }
    }
    return p;
}

// The head and tail prints of every generated episode and file of the fixtures (series sharing
// an opening and credits, a season cut on hard cuts, short episodes, unrelated sound), and two
// re-encodes of each: 45 files of one "folder", in which some share sound and many do not.
const Windows& generated_folder() {
    static const Windows w = [] {
        const test::DetectClips& d = detect_clips();
        const test::SeasonClips& s = season_clips();
        const std::vector<std::pair<QString, double>> files{
            {d.ep1, test::EPISODE_S},
            {d.ep2, test::EPISODE_S},
            {d.ep3, test::EPISODE_S},
            {d.ep4, test::EPISODE_S},
            {d.unrelated_a, 40.0},
            {d.unrelated_b, 40.0},
            {d.plain, 40.0},
            {s.s1, test::SEASON_EPISODE_S},
            {s.s2, test::SEASON_EPISODE_S},
            {s.s3, test::SEASON_EPISODE_S},
            {s.s4, test::SEASON_EPISODE_S},
            {s.h1, 60.0},
            {s.h2, 60.0},
            {s.h3, 60.0},
            {d.chaptered, 40.0},
        };
        Windows out;
        std::atomic<bool> cancel{false};
        for (const auto& [path, duration] : files) {
            DetectNote why;
            const auto head =
                fingerprint_file(test::real_ffmpeg(), path, head_window(duration), cancel, why);
            const auto tail =
                fingerprint_file(test::real_ffmpeg(), path, tail_window(duration), cancel, why);
            if (!head || !tail) {
                ADD_FAILURE() << "no print of " << path.toStdString() << ": "
                              << detect_note_text(why).toStdString();
                continue;
            }
            out.heads.push_back(*head);
            out.tails.push_back(*tail);
        }
        const std::size_t real = out.heads.size();
        for (unsigned copy = 1; copy <= 2; ++copy) {
            for (std::size_t k = 0; k < real; ++k) {
                out.heads.push_back(reencoded(out.heads[k], copy * 100 + k));
                out.tails.push_back(reencoded(out.tails[k], copy * 200 + k));
            }
        }
        return out;
    }();
    return w;
}

std::vector<const AudioPrint*> pointers(const std::vector<AudioPrint>& prints) {
    std::vector<const AudioPrint*> out;
    for (const AudioPrint& p : prints) {
        out.push_back(&p);
    }
    return out;
}

TEST(PrintIndex, GivesEveryPairTheOffsetsOfItsOwnComparison) {
    const Windows& w = generated_folder();
    for (const auto* kind : {&w.heads, &w.tails}) {
        const std::vector<const AudioPrint*> prints = pointers(*kind);
        const PrintIndex index(prints);
        int sharing = 0;
        for (std::size_t i = 0; i < prints.size(); ++i) {
            std::map<std::size_t, std::vector<int>> found;
            for (const PrintIndex::Candidates& c : index.candidates_after(i)) {
                EXPECT_GT(c.file, i);
                EXPECT_FALSE(c.offsets.empty());
                found[c.file] = c.offsets;
            }
            for (std::size_t j = i + 1; j < prints.size(); ++j) {
                const std::vector<int> pair =
                    candidate_offsets(prints[i]->values, prints[j]->values, MatchRules{});
                const auto it = found.find(j);
                EXPECT_EQ(it == found.end() ? std::vector<int>{} : it->second, pair)
                    << "files " << i << " and " << j;
                sharing += pair.empty() ? 0 : 1;
            }
        }
        // Not every pair shares sound: the index has left some out.
        const int pairs = static_cast<int>(prints.size() * (prints.size() - 1) / 2);
        EXPECT_GT(sharing, 0);
        EXPECT_LT(sharing, pairs);
    }
}

TEST(MatchSeries, TheIndexFindsWhatEveryPairFinds) {
    const Windows& w = generated_folder();
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "heads" : "tails");
        const std::vector<const AudioPrint*> prints = pointers(opening ? w.heads : w.tails);
        const SeriesMatches all = match_series(prints, opening, false);
        const SeriesMatches indexed = match_series(prints, opening, true);
        EXPECT_EQ(indexed.segments, all.segments);
        EXPECT_EQ(indexed.others, all.others);
        std::size_t matched = 0;
        for (const auto& s : all.segments) {
            matched += s.size();
        }
        EXPECT_GT(matched, prints.size()) << "the folder's files share sound";
    }
}

// A cancel stops the comparisons, either way: set before, none is made.
TEST(MatchSeries, ACancelStopsTheComparisons) {
    const Windows& w = generated_folder();
    const std::vector<const AudioPrint*> prints = pointers(w.heads);
    const std::atomic<bool> stop{true};
    for (const bool use_index : {false, true}) {
        SCOPED_TRACE(use_index);
        const SeriesMatches m = match_series(prints, true, use_index, MAX_SERIES_PEERS, &stop);
        ASSERT_EQ(m.segments.size(), prints.size());
        for (const auto& s : m.segments) {
            EXPECT_TRUE(s.empty());
        }
    }
}

// A folder larger than the peers a file may meet: each file meets at most that many, the matches
// are among those of every pair, and the vote leaves out the files it did not meet.
TEST(MatchSeries, ALargeFolderComparesEachFileWithABoundedNumberOfOthers) {
    const Windows& w = generated_folder();
    const std::vector<const AudioPrint*> prints = pointers(w.heads);
    const SeriesMatches all = match_series(prints, true, false);
    constexpr int cap = 3;
    const SeriesMatches capped = match_series(prints, true, true, cap);
    const int n = static_cast<int>(prints.size());
    bool left_out = false;
    for (std::size_t i = 0; i < prints.size(); ++i) {
        const int met = capped.others[i];
        EXPECT_LE(capped.segments[i].size(), static_cast<std::size_t>(cap));
        EXPECT_LE(static_cast<int>(capped.segments[i].size()), met);
        EXPECT_LE(met, n - 1);
        left_out = left_out || met < n - 1;
        for (const Segment& s : capped.segments[i]) {
            EXPECT_NE(std::find(all.segments[i].begin(), all.segments[i].end(), s),
                      all.segments[i].end())
                << "file " << i << " matched what every pair did not";
        }
    }
    EXPECT_TRUE(left_out) << "the cap never applied";
}

TEST(RunJobs, RunsEachJobOnceAndReportsItOnTheCallingThread) {
    const struct {
        std::size_t count;
        int workers;
    } cases[] = {{0, 3}, {1, 3}, {2, 1}, {17, 4}, {5, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " jobs on " << c.workers);
        std::atomic<bool> cancel{false};
        std::mutex lock;
        std::multiset<std::size_t> ran;
        std::vector<std::size_t> reported;
        const QThread* caller = QThread::currentThread();
        run_jobs(
            c.count, c.workers, cancel,
            [&](std::size_t i) {
                std::lock_guard<std::mutex> g(lock);
                ran.insert(i);
            },
            [&](std::size_t i) {
                EXPECT_EQ(QThread::currentThread(), caller);
                reported.push_back(i);
            });
        std::multiset<std::size_t> expected;
        for (std::size_t i = 0; i < c.count; ++i) {
            expected.insert(i);
        }
        EXPECT_EQ(ran, expected);
        EXPECT_EQ(std::multiset<std::size_t>(reported.begin(), reported.end()), expected);
        if (c.count > 0) {
            EXPECT_EQ(reported.front(), 0u) << "the first job runs alone, before the others";
        }
    }
}

// After the first, `workers` jobs are under way at once: each of them waits for all of them.
TEST(RunJobs, RunsUpToItsWorkersAtOnce) {
    constexpr int workers = 3;
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable arrived;
    int inside = 0;
    int most = 0;
    bool all_met = true;
    run_jobs(1 + workers, workers, cancel,
             [&](std::size_t i) {
                 if (i == 0) {
                     return;
                 }
                 std::unique_lock<std::mutex> g(lock);
                 most = std::max(most, ++inside);
                 arrived.notify_all();
                 // A pool running fewer at once would leave this waiting; the bound only ends the
                 // test.
                 all_met = arrived.wait_for(g, std::chrono::seconds(60), [&] {
                     return most == workers;
                 }) && all_met;
             },
             {});
    EXPECT_EQ(most, workers);
    EXPECT_TRUE(all_met);
}

// All at once, the first job too is under way beside the others: each waits for all of them.
TEST(RunJobs, AllAtOnceStartsTheFirstJobBesideTheOthers) {
    constexpr int workers = 3;
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable arrived;
    int inside = 0;
    int most = 0;
    bool all_met = true;
    std::set<std::size_t> ran;
    run_jobs(
        workers, workers, cancel,
        [&](std::size_t i) {
            std::unique_lock<std::mutex> g(lock);
            ran.insert(i);
            most = std::max(most, ++inside);
            arrived.notify_all();
            // The first job run alone would leave this waiting; the bound only ends the test.
            all_met = arrived.wait_for(g, std::chrono::seconds(60), [&] {
                return most == workers;
            }) && all_met;
        },
        {}, JobStart::AllAtOnce);
    EXPECT_EQ(most, workers);
    EXPECT_TRUE(all_met);
    EXPECT_EQ(ran, (std::set<std::size_t>{0, 1, 2}));
}

TEST(RunJobs, BeginsNoJobAfterACancelAndPassesOnAJobsError) {
    // Three workers take jobs 1 to 3; 1 and 2 hold their worker until job 3 cancels, so no
    // worker is free to take a job before the cancel.
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable cancelled;
    std::set<std::size_t> begun;
    bool held = true;
    run_jobs(50, 3, cancel,
             [&](std::size_t i) {
                 std::unique_lock<std::mutex> g(lock);
                 begun.insert(i);
                 if (i == 3) {
                     cancel.store(true);
                     cancelled.notify_all();
                 } else if (i > 0) {
                     held = cancelled.wait_for(g, std::chrono::seconds(60), [&] {
                         return cancel.load();
                     }) && held;
                 }
             },
             {});
    EXPECT_TRUE(held);
    EXPECT_EQ(begun, (std::set<std::size_t>{0, 1, 2, 3}));

    std::atomic<bool> no_cancel{false};
    std::atomic<int> after{0};
    EXPECT_THROW(run_jobs(50, 1, no_cancel,
                          [&](std::size_t i) {
                              if (i == 2) {
                                  throw std::runtime_error("job failed");
                              }
                              if (i > 2) {
                                  ++after;
                              }
                          },
                          {}),
                 std::runtime_error);
    EXPECT_EQ(after.load(), 0) << "no job after the failure";
}

std::vector<DetectInput> season_inputs() {
    const test::SeasonClips& s = season_clips();
    std::vector<DetectInput> out;
    for (const QString& p : {s.s1, s.s2, s.s3, s.s4}) {
        out.push_back({p, test::SEASON_EPISODE_S});
    }
    return out;
}

// The program's way (the index, several children at once) finds what the plain way finds.
TEST(SeriesDetect, SeveralChildrenAndTheIndexFindWhatThePlainWayFinds) {
    std::atomic<bool> cancel{false};
    clear_print_cache();
    const auto plain =
        detect_segments(test::real_ffmpeg(), season_inputs(), cancel, {}, DetectTuning{1, false});
    clear_print_cache();
    int steps = 0;
    const auto parallel = detect_segments(
        test::real_ffmpeg(), season_inputs(), cancel, [&](int, int) { ++steps; },
        DetectTuning{3, true});
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(parallel, plain);
    EXPECT_EQ(steps, 8) << "two steps per file";
    EXPECT_TRUE(plain[0].opening.has_value());
}

// A cancel while the boundary cues are read, several ffmpeg at once: the detection gives
// nothing and leaves no ffmpeg behind.
TEST(SeriesDetect, ACancelDuringTheParallelRefinementKillsEveryChild) {
    clear_print_cache();
    std::atomic<bool> cancel{false};
    // Every child recorded, its id held until the checks below.
    test::ChildPids children;
    const std::vector<DetectInput> files = season_inputs();
    const int prints = static_cast<int>(files.size());
    int steps = 0;
    const auto found = detect_segments(
        test::real_ffmpeg(), files, cancel,
        [&](int done, int) {
            steps = done;
            // The first file whose boundaries are all refined: the others' are under way.
            if (done > prints) {
                cancel.store(true);
            }
        },
        DetectTuning{3, true});
    const QList<qint64> pids = children.pids();
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(steps, prints + 1) << "no step after the cancel";
    // Two windows a file, then at least the refinement of one file's boundaries.
    EXPECT_GT(pids.size(), static_cast<qsizetype>(2 * prints + 1));
    for (const qint64 pid : pids) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
    }
}

}  // namespace
}  // namespace torvix
