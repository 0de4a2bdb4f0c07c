#pragma once
// One window per data folder, as the desktop expects of an application: a
// second start on the same folder brings the first window to the front and
// ends. The lock file beside the folder decides who owns it, with or without
// a session bus; where no lock can be taken, no copy can know it is alone, so
// none runs. The bus (GApplication uniqueness under a name made from the
// folder) carries the activation, so copies on other folders never meet.
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "lib/result.h"
#include "shell/start_up.h"

namespace welm {

// Set by a restart for the program it starts: the process id of the copy
// being replaced, which the new one waits for before it claims the folder.
inline constexpr const char* replaced_process_variable = "WELM_REPLACES_PID";

// Called once, before the window exists. Fails, with the German text the
// user is shown, when the lock file cannot be taken; the process then ends
// without touching the folder, as it does when another copy owns it.
Result<FolderOwner, std::string> claim_data_folder(const DataFolder& data_dir);

// Later starts on the same folder bring `window` to the front. For a folder
// whose lock this process took, this is where the bus name is taken.
void present_on_activation(GtkWindow* window);

}  // namespace welm
