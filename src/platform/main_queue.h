#pragma once
// Work handed from any thread to the GTK main loop, run there in the order
// it was posted: answers and events of the page keep their order this way.
#include <functional>

namespace welm {

void post_to_main(std::function<void()> work);

}  // namespace welm
