#include "platform/application.h"

namespace welm {

int start_application(int, char**) { return 0; }

}  // namespace welm
