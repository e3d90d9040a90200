// Unpacking on several threads at once, with the outcome of one pass through the archive.
#pragma once

#include <cstddef>
#include <functional>

#include "extract/extraction_plan.h"

namespace zv {

// Called on the calling thread, in archive order, with the index of each member once it is in
// place.
using MemberPlaced = std::function<void(std::size_t index)>;

// Carries out *plan* on *workers* threads besides the calling one, which takes their outcomes in
// archive order and reports each member to *placed* (1: the calling thread alone, none
// started). The first failure in archive order is thrown; once a failure is known no further
// member is started. A thread that opens the archive again and finds other members listed than
// the plan's stops the whole extraction.
void extract_in_parallel(const ExtractionPlan& plan, const MemberPlaced& placed, unsigned workers);

}  // namespace zv
