#include "install/extract.h"

#include "install/member_writer.h"
#include "install/parallel_extract.h"

namespace zv {
namespace {

// Places the plan's members one after the other on the calling thread.
void extract_in_order(const ExtractionPlan& plan, const MemberPlaced& placed) {
    Unpacker unpacker;
    for (std::size_t index = 0; index < plan.members.size(); ++index) {
        place_member(plan.archive.get(), index, plan.members[index], unpacker);
        placed(index);
    }
}

}  // namespace

void extract_planned(const ExtractionPlan& plan, const ProgressCallback& progress,
                     unsigned workers) {
    // Counts each member's file once it is in place and reports the progress.
    int done = 0;
    const MemberPlaced count = [&](std::size_t index) {
        if (!plan.members[index].counted) {
            return;
        }
        ++done;
        if (progress && done % 5 == 0) {
            progress(done, plan.total);
        }
    };
    if (workers <= 1) {
        extract_in_order(plan, count);
    } else {
        extract_in_parallel(plan, count, workers);
    }
}

void extract_archive(const ArchiveLocation& location, const std::string& target,
                     const ProgressCallback& progress, unsigned workers) {
    const ExtractionPlan plan = plan_extraction(location, target, {}, workers);
    extract_planned(plan, progress, workers);
}

}  // namespace zv
