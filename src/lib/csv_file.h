#pragma once
// The lead list as a CSV file in the user's Downloads folder, named by the day.
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace welm {

// The local date of `when` as year-month-day.
std::string local_date_text(std::time_t when);

// "leads-" + date + ".csv"
std::string csv_file_name(std::string_view date);

// Writes a UTF-8 byte-order mark and the text as given, so that spreadsheets
// read the umlauts right. An earlier export of that day is replaced whole,
// through a temporary file, so that it never stays half-written.
Result<std::filesystem::path, std::string> write_csv_export(const std::filesystem::path& folder,
                                                            std::string_view date, std::string_view csv);

}  // namespace welm
