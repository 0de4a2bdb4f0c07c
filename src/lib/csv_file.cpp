/*
 * Names and writes the day's CSV export: the date text builds the file name, and the file gets the
 * UTF-8 byte-order mark before the given text.
 */
#include "lib/csv_file.h"

#include "lib/file_io.h"

namespace welm {

namespace fs = std::filesystem;

std::string local_date_text(std::time_t when) {
  // localtime_r fills this local struct rather than shared static storage, so concurrent calls do
  // not interfere.
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  // strftime returns the length written, 10 for a four-digit year, or 0 if the text does not fit.
  const size_t size = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, size);
}

std::string csv_file_name(std::string_view date) { return "leads-" + std::string(date) + ".csv"; }

Result<fs::path, std::string> write_csv_export(const fs::path& folder, std::string_view date, std::string_view csv) {
  const fs::path file = folder / csv_file_name(date);
  std::string bytes = "\xEF\xBB\xBF";
  bytes.append(csv);
  // An ordinary file of the user's: the usual mode, narrowed by the umask.
  if (auto error = replace_whole_file(file, bytes, 0666)) return fail("CSV nicht gespeichert: " + error->message());
  // The full path of the written file is the success value.
  return file;
}

}  // namespace welm
