#include "extract/extract.h"

#include "extract/parallel_extract.h"

namespace zv {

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
    extract_in_parallel(plan, count, workers);
}

void extract_archive(const ArchiveLocation& location, const std::string& target,
                     const ExtractionRules& rules, const ProgressCallback& progress,
                     unsigned workers) {
    const ExtractionPlan plan = plan_extraction(location, target, rules, {}, workers);
    extract_planned(plan, progress, workers);
}

}  // namespace zv
