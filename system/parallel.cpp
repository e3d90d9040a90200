#include "system/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zv {

// The state of one call of run_jobs, shared by its threads.
class JobRun {
  public:
    JobRun(std::size_t count, const JobBody& body, const WorkerStart& start)
        : body_(body), start_(start), outcomes_(count) {}

    bool stopped(std::size_t index) const { return abandoned_ || first_failure_ < index; }

    // Makes the worker ready, then takes jobs in order and runs them until none is left or a
    // failure stops the run.
    void work(unsigned worker) {
        if (start_) {
            try {
                start_(worker);
            } catch (...) {
                fail_to_start(std::current_exception());
                return;
            }
        }
        for (;;) {
            const std::size_t index = next_++;
            if (index >= outcomes_.size() || stopped(index)) {
                return;
            }
            try {
                body_(Job{index, worker, this});
                finish(index, nullptr);
            } catch (...) {
                note_failure(index);
                finish(index, std::current_exception());
            }
        }
    }

    // Waits for job *index* to end, or for a worker that could not be made ready; the failure of
    // either, if any.
    // Without *waiting*, it sleeps until then; with it, it calls *waiting* whenever
    // JOB_WAIT_INTERVAL has passed without.
    std::exception_ptr wait_for(std::size_t index, const JobWaiting& waiting) {
        const auto ended = [&] { return outcomes_[index].finished.load() || start_failure_; };
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = index;
        if (!waiting) {
            ended_.wait(lock, ended);
        } else {
            while (!ended_.wait_for(lock, JOB_WAIT_INTERVAL, ended)) {
                lock.unlock();
                waiting(index);
                lock.lock();
            }
        }
        return start_failure_ ? start_failure_ : outcomes_[index].failure;
    }

    // Once every thread has ended: the failure of a worker's start, if any.
    std::exception_ptr start_failure() const { return start_failure_; }

    // Once every thread has ended: the failure of a worker's start, else that of the lowest
    // number.
    std::exception_ptr first_failure() const {
        if (start_failure_) {
            return start_failure_;
        }
        const std::size_t index = first_failure_;
        return index < outcomes_.size() ? outcomes_[index].failure : nullptr;
    }

    // No further job starts.
    void abandon() { abandoned_ = true; }

  private:
    static constexpr std::size_t NO_FAILURE = std::numeric_limits<std::size_t>::max();

    struct Outcome {
        std::exception_ptr failure;
        std::atomic<bool> finished{false};  // set once the failure (or none) is in place
    };

    // Records the outcome of job *index* and wakes the calling thread if it waits for that job.
    // (It names the job it waits for before it looks at the outcome, and a worker sets the
    // outcome before it looks at that name: one of the two sees the other.)
    void finish(std::size_t index, std::exception_ptr failure) {
        outcomes_[index].failure = std::move(failure);
        outcomes_[index].finished = true;
        if (awaited_ == index) {
            // Taken once that thread is waiting: it holds the lock until then.
            { const std::lock_guard<std::mutex> lock(mutex_); }
            ended_.notify_one();
        }
    }

    void fail_to_start(std::exception_ptr failure) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!start_failure_) {
                start_failure_ = std::move(failure);
            }
            abandoned_ = true;
        }
        ended_.notify_one();
    }

    void note_failure(std::size_t index) {
        std::size_t known = first_failure_;
        while (index < known && !first_failure_.compare_exchange_weak(known, index)) {
        }
    }

    const JobBody& body_;
    const WorkerStart& start_;
    std::vector<Outcome> outcomes_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> first_failure_{NO_FAILURE};
    std::atomic<bool> abandoned_{false};
    std::atomic<std::size_t> awaited_{NO_FAILURE};
    std::mutex mutex_;
    std::condition_variable ended_;
    std::exception_ptr start_failure_;  // guarded by mutex_
};

bool Job::stopped() const {
    return run != nullptr && run->stopped(index);
}

unsigned worker_count() {
    static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return count;
}

namespace {

// The threads of one run: started as far as the system allows, and always joined.
class Workers {
  public:
    explicit Workers(JobRun& run) : run_(run) {}
    ~Workers() { join(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts workers numbered *first* to *last* - 1; a thread the system refuses is left out.
    void start(unsigned first, unsigned last) {
        for (unsigned worker = first; worker < last; ++worker) {
            try {
                threads_.emplace_back([this, worker] { run_.work(worker); });
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    bool none() const { return threads_.empty(); }

    // Stops the start of further jobs and waits for the threads.
    void abandon() {
        run_.abandon();
        join();
    }

    void join() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

  private:
    JobRun& run_;
    std::vector<std::thread> threads_;
};

void run_in_order(std::size_t count, const JobBody& body, const JobDone& done,
                  const WorkerStart& start) {
    if (start) {
        start(0);
    }
    for (std::size_t index = 0; index < count; ++index) {
        body(Job{index, 0, nullptr});
        if (done) {
            done(index);
        }
    }
}

}  // namespace

void run_jobs(std::size_t count, unsigned workers, const JobBody& body, const JobDone& done,
              const WorkerStart& start, const JobWaiting& waiting) {
    if (workers <= 1) {
        run_in_order(count, body, done, start);
        return;
    }
    JobRun run(count, body, start);
    Workers threads(run);
    if (!done) {
        // The calling thread is worker 0.
        threads.start(1, workers);
        run.work(0);
        threads.join();
        if (const std::exception_ptr failure = run.first_failure()) {
            std::rethrow_exception(failure);
        }
        return;
    }
    threads.start(0, workers);
    if (threads.none()) {
        run_in_order(count, body, done, start);
        return;
    }
    try {
        for (std::size_t index = 0; index < count; ++index) {
            if (const std::exception_ptr failure = run.wait_for(index, waiting)) {
                std::rethrow_exception(failure);
            }
            done(index);
        }
    } catch (...) {
        threads.abandon();
        if (const std::exception_ptr failure = run.start_failure()) {
            std::rethrow_exception(failure);
        }
        throw;
    }
    // A worker that could not be made ready fails the run even when the others did every job.
    threads.join();
    if (const std::exception_ptr failure = run.first_failure()) {
        std::rethrow_exception(failure);
    }
}

}  // namespace zv
