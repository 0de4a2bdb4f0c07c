#pragma once
#include "lib/call.h"

namespace welm {

// `plan_route` (home, stops): a RoutePlan; a home that cannot be found is
// left out rather than failing the plan.
void command_plan_route(const Call& call);

}  // namespace welm
