#include "extract/parallel_extract.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "extract/member_writer.h"
#include "extract/zip_reader.h"
#include "system/parallel.h"

namespace zv {
namespace {

// Members are unpacked by a few threads at once, each reading its own view of the archive, while
// the calling thread takes their outcomes in archive order: it counts the files, reports the
// progress and throws the first failure in archive order, as one pass through the archive would.
// Each job is a run of members in archive order: one member, or several consecutive small ones (so
// that a thread asks for work once per run rather than once per file). The plan names every file
// once, so no two threads write the same file.
class ParallelExtraction {
  public:
    ParallelExtraction(const ExtractionPlan& plan, unsigned workers)
        : plan_(plan),
          members_(plan.members),
          workers_(workers),
          runs_(make_runs()),
          unpackers_(std::max(workers, 1u)),
          placed_(runs_.size()) {
        // Worker 0 reads the plan's own view of the archive; the others open their own.
        views_.resize(workers);
    }

    void run(const MemberPlaced& placed) {
        // The next member to report: members are reported in archive order as soon as they are
        // in place, also from within a run that is still going on.
        std::size_t next = 0;
        const auto report_until = [&](std::size_t end) {
            for (; next < end; ++next) {
                placed(next);
            }
        };
        bool reporting_failed = false;
        const auto reporting = [&](const auto& report) {
            try {
                report();
            } catch (...) {
                reporting_failed = true;
                throw;
            }
        };
        try {
            run_jobs(
                runs_.size(), workers_, [this](const Job& job) { unpack_run(job); },
                [&](std::size_t run) { reporting([&] { report_until(runs_[run].second); }); },
                [this](unsigned worker) { open_view(worker); },
                [&](std::size_t run) {
                    reporting([&] { report_until(runs_[run].first + placed_[run]); });
                });
        } catch (...) {
            // A view that was not the planned archive fails the whole, however late it was found.
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (payload_failure_) {
                    std::rethrow_exception(payload_failure_);
                }
            }
            // The members that the failed run placed before its failure count, as they would in
            // one pass through the archive.
            if (!reporting_failed) {
                const auto failed = std::upper_bound(
                    runs_.begin(), runs_.end(), next,
                    [](std::size_t index, const Run& run) { return index < run.first; });
                if (failed != runs_.begin()) {
                    const std::size_t run = static_cast<std::size_t>(failed - runs_.begin()) - 1;
                    report_until(runs_[run].first + placed_[run]);
                }
            }
            throw;
        }
    }

  private:
    static constexpr std::uint64_t SMALL_MEMBER = 65536;
    static constexpr std::uint64_t RUN_BYTES = 1 << 20;
    static constexpr std::size_t RUN_MEMBERS = 64;

    using Run = std::pair<std::size_t, std::size_t>;  // members [first, last)

    std::uint64_t bytes_to_write(std::size_t index) const {
        return members_[index].action == MemberAction::write ? members_[index].member.size : 0;
    }

    // The members in runs, in archive order; one member a run where the calling thread unpacks
    // them all itself, so that each is reported as soon as it is in place.
    std::vector<Run> make_runs() const {
        std::vector<Run> runs;
        for (std::size_t next = 0; next < members_.size();) {
            const std::size_t first = next;
            std::uint64_t bytes = bytes_to_write(next++);
            if (bytes < SMALL_MEMBER && workers_ > 1) {
                while (next < members_.size() && next - first < RUN_MEMBERS &&
                       bytes_to_write(next) < SMALL_MEMBER &&
                       bytes + bytes_to_write(next) <= RUN_BYTES) {
                    bytes += bytes_to_write(next++);
                }
            }
            runs.emplace_back(first, next);
        }
        return runs;
    }

    // Whatever lies at the payload's name now must be the archive the plan was made from, member
    // for member: a view that cannot be opened, or that lists other members, stops the
    // extraction.
    void open_view(unsigned worker) {
        if (worker == 0) {
            return;
        }
        try {
            Archive view = open_archive(plan_.location);
            const std::vector<ZipMember> listed = list_members(view.get());
            const bool same =
                std::equal(listed.begin(), listed.end(), members_.begin(), members_.end(),
                           [](const ZipMember& now, const PlannedMember& planned) {
                               return now == planned.member;
                           });
            if (!same) {
                throw ZipFailure("The installer payload " + plan_.location.file +
                                 " changed while it was being installed. Run the installer again.");
            }
            views_[worker] = std::move(view);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!payload_failure_) {
                payload_failure_ = std::current_exception();
            }
            throw;
        }
    }

    // Unpacks one run, counting the members placed; once a member before the run has failed, the
    // rest of it is not started.
    void unpack_run(const Job& job) {
        zip_t* view = job.worker == 0 ? plan_.archive.get() : views_[job.worker].get();
        Unpacker& unpacker = unpackers_[job.worker];
        const auto [first, last] = runs_[job.index];
        for (std::size_t index = first; index < last && !job.stopped(); ++index) {
            place_member(view, index, members_[index], plan_.rules, unpacker);
            ++placed_[job.index];
        }
    }

    const ExtractionPlan& plan_;
    const std::vector<PlannedMember>& members_;
    const unsigned workers_;
    const std::vector<Run> runs_;
    std::vector<Unpacker> unpackers_;  // each worker's own
    std::vector<Archive> views_;       // each worker's own, opened by that worker
    // Members placed of each run, counted by the run's worker.
    std::vector<std::atomic<std::size_t>> placed_;
    std::mutex mutex_;
    std::exception_ptr payload_failure_;  // a view of the archive that is not the planned one
};

}  // namespace

void extract_in_parallel(const ExtractionPlan& plan, const MemberPlaced& placed, unsigned workers) {
    ParallelExtraction(plan, workers).run(placed);
}

}  // namespace zv
