#include "install/parallel_extract.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "install/member_writer.h"
#include "install/payload_reader.h"

namespace zv {
namespace {

// Members are unpacked by a few threads at once, each reading its own view of the archive,
// while the calling thread takes their outcomes in archive order: it counts the files, reports
// the progress and throws the first failure in archive order, as one pass through the archive
// would. Members are handed out in archive order, small ones in runs of consecutive members (so
// that a thread asks for work once per run rather than once per file). Once any member has
// failed, no run starts, and no member after the failed one is started: only those before it,
// which the outcome needs, are finished. The plan names every file once, so no two threads write
// the same file.
class ParallelExtraction {
  public:
    explicit ParallelExtraction(const ExtractionPlan& plan)
        : plan_(plan), members_(plan.members), outcomes_(plan.members.size()) {}
    ~ParallelExtraction() { join(); }
    ParallelExtraction(const ParallelExtraction&) = delete;
    ParallelExtraction& operator=(const ParallelExtraction&) = delete;

    // Starts the first thread on the plan's own view of the archive and the others on views
    // they open themselves, while the first is at work already (reading a large archive's
    // directory takes a while).
    void start(unsigned workers) {
        threads_.emplace_back([this] { work(plan_.archive.get()); });
        for (unsigned i = 1; i < workers; ++i) {
            threads_.emplace_back([this] { open_and_work(); });
        }
    }

    // Takes the outcomes in archive order, reporting each placed member, until all are in or
    // one failed; then waits for the threads. A view that was not the planned archive still
    // fails the whole, however late it was found.
    void take_outcomes(const MemberPlaced& placed) {
        for (std::size_t index = 0; index < members_.size();) {
            throw_payload_failure();
            if (outcomes_[index].finished) {
                if (outcomes_[index].failure) {
                    std::rethrow_exception(outcomes_[index].failure);
                }
                placed(index++);
                continue;
            }
            wait_for(index);
        }
        join();
        throw_payload_failure();
    }

  private:
    static constexpr std::uint64_t SMALL_MEMBER = 65536;
    static constexpr std::uint64_t RUN_BYTES = 1 << 20;
    static constexpr std::size_t RUN_MEMBERS = 64;
    static constexpr std::size_t NO_FAILURE = std::numeric_limits<std::size_t>::max();
    // How long the calling thread waits for the next outcome before it looks again: small
    // members are done many at a time, and the progress follows them without a wake-up for
    // each.
    static constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(20);

    struct Outcome {
        std::exception_ptr failure;
        std::atomic<bool> finished{false};  // set once the failure (or none) is in place
    };
    using Run = std::pair<std::size_t, std::size_t>;  // members [first, last)

    std::uint64_t bytes_to_write(std::size_t index) const {
        return members_[index].action == MemberAction::write ? members_[index].member.size : 0;
    }

    // Whether threads may go on starting members.
    bool stopped() const { return abandoned_ || payload_failed_; }

    // The next run of members: one member, or several small ones.
    std::optional<Run> take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopped() || first_failure_ != NO_FAILURE || next_ >= members_.size()) {
            return std::nullopt;
        }
        const std::size_t first = next_;
        std::uint64_t bytes = bytes_to_write(next_++);
        if (bytes < SMALL_MEMBER) {
            while (next_ < members_.size() && next_ - first < RUN_MEMBERS &&
                   bytes_to_write(next_) < SMALL_MEMBER &&
                   bytes + bytes_to_write(next_) <= RUN_BYTES) {
                bytes += bytes_to_write(next_++);
            }
        }
        return Run{first, next_};
    }

    // Records the outcome of member *index* of the run that starts at *run_first* as soon as it
    // is done, without a lock. The calling thread is woken when a run ends that holds the member
    // it waits for (so every member up to that one is done), or when a member failed; within a
    // run it looks again after a short while. (It announces the member it waits for before it
    // looks at the outcome, and a worker sets the outcomes before it looks at that announcement:
    // one of the two sees the other.)
    void record(std::size_t index, std::size_t run_first, bool run_end,
                std::exception_ptr failure) {
        const bool failed = failure != nullptr;
        outcomes_[index].failure = std::move(failure);
        outcomes_[index].finished = true;
        const std::size_t awaited = awaited_;
        if ((run_end && run_first <= awaited && awaited <= index) || failed) {
            // Taken once that thread is waiting: it holds the lock until then.
            { const std::lock_guard<std::mutex> lock(mutex_); }
            finished_.notify_one();
        }
    }

    // Notes the first failure in archive order.
    void note_failure(std::size_t index) {
        std::size_t known = first_failure_;
        while (index < known && !first_failure_.compare_exchange_weak(known, index)) {
        }
    }

    // Unpacks runs of members from *view* until none is left or the extraction stops.
    void work(zip_t* view) {
        Unpacker unpacker;
        while (const std::optional<Run> run = take()) {
            const auto [first, last] = *run;
            for (std::size_t index = first; index < last && !stopped() && index < first_failure_;
                 ++index) {
                try {
                    place_member(view, index, members_[index], unpacker);
                    record(index, first, index + 1 == last, nullptr);
                } catch (...) {
                    note_failure(index);
                    record(index, first, true, std::current_exception());
                    break;
                }
            }
        }
    }

    // Whatever lies at the payload's name now must be the archive the plan was made from,
    // member for member: a view that cannot be opened, or that lists other members, stops the
    // extraction.
    Archive open_view() const {
        Archive view = open_archive(plan_.location);
        const std::vector<ZipMember> listed = list_members(view.get());
        const bool same = std::equal(listed.begin(), listed.end(), members_.begin(), members_.end(),
                                     [](const ZipMember& now, const PlannedMember& planned) {
                                         return now == planned.member;
                                     });
        if (!same) {
            throw ZipFailure("The installer payload " + plan_.location.file +
                             " changed while it was being installed. Run the installer again.");
        }
        return view;
    }

    void open_and_work() {
        Archive view;
        try {
            view = open_view();
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!payload_failed_) {
                    payload_failure_ = std::current_exception();
                    payload_failed_ = true;
                }
            }
            finished_.notify_all();
            return;
        }
        work(view.get());
    }

    void throw_payload_failure() {
        if (payload_failed_) {
            const std::lock_guard<std::mutex> lock(mutex_);
            std::rethrow_exception(payload_failure_);
        }
    }

    // Waits, at most PROGRESS_INTERVAL, for the outcome of member *index*.
    void wait_for(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = index;
        finished_.wait_for(lock, PROGRESS_INTERVAL, [&] {
            return outcomes_[index].finished.load() || payload_failed_.load();
        });
    }

    // Stops the threads from starting members and waits until they have ended.
    void join() {
        abandoned_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

    const ExtractionPlan& plan_;
    const std::vector<PlannedMember>& members_;
    std::vector<Outcome> outcomes_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t next_ = 0;                 // the next member to hand out
    std::atomic<std::size_t> awaited_{0};  // the member whose outcome the calling thread awaits
    std::atomic<std::size_t> first_failure_{NO_FAILURE};
    std::atomic<bool> abandoned_{false};  // the calling thread has stopped waiting
    std::exception_ptr payload_failure_;  // a view of the archive that is not the planned one
    std::atomic<bool> payload_failed_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

void extract_in_parallel(const ExtractionPlan& plan, const MemberPlaced& placed, unsigned workers) {
    ParallelExtraction extraction(plan);
    extraction.start(workers);
    extraction.take_outcomes(placed);
}

}  // namespace zv
