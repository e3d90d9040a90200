#include "system/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace zv {
namespace {

// Each job of the table fails or not, early or late; the failure of the lowest number is the one
// thrown, whichever ends first, with and without the calling thread taking the outcomes.
TEST(Jobs, TheFailureOfTheLowestNumberWinsWhicheverEndsFirst) {
    for (const bool ordered : {false, true}) {
        for (const unsigned workers : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::to_string(workers) + (ordered ? " ordered" : ""));
            std::vector<std::size_t> reported;
            try {
                run_jobs(
                    40, workers,
                    [](const Job& job) {
                        if (job.index == 5) {
                            // Fails last: the others have failed long before.
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                            throw std::runtime_error("job 5");
                        }
                        if (job.index == 6 || job.index == 30) {
                            throw std::runtime_error("job " + std::to_string(job.index));
                        }
                    },
                    ordered ? JobDone([&](std::size_t index) { reported.push_back(index); })
                            : JobDone());
                FAIL() << "nothing thrown";
            } catch (const std::runtime_error& failure) {
                EXPECT_STREQ(failure.what(), "job 5");
            }
            if (ordered) {
                EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
            }
        }
    }
}

// Once a failure is known, no job of a higher number starts: with job 0 failing at once while
// job 1 holds the other thread until the run knows of that failure, the jobs after both never
// start, though there are many. (The run knows of it a moment after job 0's body has thrown: a
// flag set just before the throw let job 1 end before then on a busy machine, and its thread
// went on to the next jobs.)
TEST(Jobs, NoJobAfterAKnownFailureStarts) {
    std::atomic<int> started{0};
    EXPECT_THROW(run_jobs(1000, 2,
                          [&](const Job& job) {
                              ++started;
                              if (job.index == 0) {
                                  throw std::runtime_error("first");
                              }
                              EXPECT_TRUE(test::eventually([&] { return job.stopped(); }));
                          }),
                 std::runtime_error);
    EXPECT_LE(started.load(), 3);
}

// Every job runs once, on a worker of the run, and the calling thread reports them in order.
TEST(Jobs, EveryJobRunsOnceAndIsReportedInOrder) {
    for (const unsigned workers : {1u, 3u}) {
        std::vector<int> runs(500, 0);
        std::mutex mutex;
        std::vector<std::size_t> reported;
        run_jobs(
            runs.size(), workers,
            [&](const Job& job) {
                EXPECT_LT(job.worker, workers);
                const std::lock_guard<std::mutex> lock(mutex);
                ++runs[job.index];
            },
            [&](std::size_t index) { reported.push_back(index); });
        EXPECT_EQ(runs, std::vector<int>(runs.size(), 1));
        ASSERT_EQ(reported.size(), runs.size());
        for (std::size_t i = 0; i < reported.size(); ++i) {
            EXPECT_EQ(reported[i], i);
        }
    }
    run_jobs(0, 4, [](const Job&) { FAIL(); });
}

// A failure of the reporting itself ends the run and travels on, once the threads have ended.
TEST(Jobs, AFailedReportEndsTheRun) {
    std::atomic<int> running{0};
    EXPECT_THROW(run_jobs(
                     1000, 2,
                     [&](const Job&) {
                         ++running;
                         std::this_thread::sleep_for(std::chrono::microseconds(100));
                         --running;
                     },
                     [](std::size_t index) {
                         if (index == 10) {
                             throw std::runtime_error("report");
                         }
                     }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
}

// A worker that cannot be made ready fails the whole run, ahead of any failure of a job, and even
// when the other workers did every job before it gave up.
TEST(Jobs, AWorkerThatCannotStartFailsTheRun) {
    for (const bool job_fails : {false, true}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::string(job_fails ? "a job fails, " : "") +
                         (ordered ? "ordered" : "unordered"));
            std::atomic<bool> all_done{false};
            try {
                run_jobs(
                    3, 3,
                    [&](const Job& job) {
                        if (job_fails && job.index == 0) {
                            throw std::runtime_error("job");
                        }
                        if (job.index == 2) {
                            all_done = true;
                        }
                    },
                    ordered ? JobDone([](std::size_t) {}) : JobDone(),
                    [&](unsigned worker) {
                        if (worker == 1) {
                            // Late: the others may have done everything by then.
                            while (!job_fails && !all_done) {
                                std::this_thread::yield();
                            }
                            throw std::runtime_error("start");
                        }
                    });
                FAIL() << "nothing thrown";
            } catch (const std::runtime_error& failure) {
                EXPECT_STREQ(failure.what(), "start");
            }
        }
    }
}

}  // namespace
}  // namespace zv
