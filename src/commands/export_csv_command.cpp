/*
 * Writes the page's CSV text into a file named by today's local date in the Downloads folder and
 * answers its path; it rejects when the folder is unknown or the write fails.
 */
#include "commands/export_csv_command.h"

#include <ctime>

#include "lib/csv_file.h"
#include "lib/downloads_folder.h"

namespace welm {

void command_export_csv(const Call& call) {
  const auto csv = call.arg_string("csv");
  if (!csv) return;
  const auto folder = downloads_folder();
  if (!folder) return call.reject("unknown path");
  auto written = write_csv_export(*folder, local_date_text(std::time(nullptr)), *csv);
  if (!written) return call.reject(written.error());
  call.resolve(nlohmann::json(written->string()));
}

}  // namespace welm
