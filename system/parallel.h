// Work spread over a few threads: numbered jobs, taken in the order of their numbers, with the
// outcome of one pass through them in that order. Every piece of work that the program spreads
// over threads goes through here, and the number of threads is decided here.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace zv {

// How many threads share a piece of work unless told otherwise: one a core, at most four.
unsigned worker_count();

// What a job knows of its run.
class JobRun;
struct Job {
    std::size_t index;  // the job's number
    unsigned worker;    // the thread that runs it, from 0 to the run's workers - 1
    const JobRun* run;
    // Whether a job of a lower number has failed: this job's outcome no longer counts, and a job
    // that takes long may stop early.
    bool stopped() const;
};

using JobBody = std::function<void(const Job& job)>;
// Called on the calling thread, in the order of the jobs' numbers, once a job and every job
// before it have ended without failure.
using JobDone = std::function<void(std::size_t index)>;
// Called on the calling thread about every JOB_WAIT_INTERVAL while it waits for job *index* to end:
// what a long job has done so far can be reported from within it.
using JobWaiting = std::function<void(std::size_t index)>;
inline constexpr auto JOB_WAIT_INTERVAL = std::chrono::milliseconds(20);
// Called on each worker's thread before it takes a job, with the worker's number: what a worker
// needs for every job it may take (its own view of a file, say).
using WorkerStart = std::function<void(unsigned worker)>;

// Runs *body* for every job number from 0 to *count* - 1 on *workers* threads. Jobs are taken
// in the order of their numbers. Once a job fails, no job of a higher number starts; those of
// lower numbers still run, and when all have ended the failure of the lowest number is thrown,
// as one pass through the jobs in order would throw it. With *done*, the calling thread reports
// each job that has ended, in order, while the others run; without it, the calling thread is one
// of the workers. A thread that cannot be started leaves its share to the others; with *workers*
// of 1 or less, or no thread to be had, the calling thread runs every job in order itself. A
// failure of *start* stops the whole run: no further job starts, and once the threads have ended
// it is thrown, ahead of any failure of a job. *waiting* is called only where *done* is given.
void run_jobs(std::size_t count, unsigned workers, const JobBody& body, const JobDone& done = {},
              const WorkerStart& start = {}, const JobWaiting& waiting = {});

}  // namespace zv
