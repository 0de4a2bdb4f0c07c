#pragma once
// Worker threads for command tasks. Tasks are detached: nobody waits for them.
#include <functional>

namespace welm {

void spawn_task(std::function<void()> task);

}  // namespace welm
