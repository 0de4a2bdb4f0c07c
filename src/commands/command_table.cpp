#include "commands/command_table.h"

#include "audit/audit_command.h"
#include "commands/platform_command.h"
#include "site/site_analysis_command.h"
#include "lib/csv_file.h"
#include "lib/data_file_writer.h"
#include "lib/release_check.h"
#include "lib/store.h"
#include "osm/route_command.h"
#include "osm/search_command.h"

namespace welm {

std::span<const CommandEntry> command_table() {
  static const CommandEntry table[] = {
      {"audit_sites", RunMode::task, &command_audit_sites},
      {"platform", RunMode::now, &command_platform},
      {"analyze_site", RunMode::task, &command_analyze_site},
      {"data_file", RunMode::now, &command_data_file},
      {"load_state", RunMode::writer, &command_load_state},
      {"save_state", RunMode::writer, &command_save_state},
      {"export_csv", RunMode::writer, &command_export_csv},
      {"latest_release", RunMode::task, &command_latest_release},
      {"plan_route", RunMode::task, &command_plan_route},
      {"search", RunMode::task, &command_search},
  };
  return table;
}

}  // namespace welm
