/*
 * Lists every command with its run mode and handler. find_command and writer_command_names scan it
 * in this order, so if a name appeared twice, only its first row would be served.
 */
#include "commands/command_table.h"

#include "audit/audit_command.h"
#include "commands/data_file_command.h"
#include "commands/export_csv_command.h"
#include "commands/latest_release_command.h"
#include "commands/load_state_command.h"
#include "commands/platform_command.h"
#include "commands/save_state_command.h"
#include "osm/route_command.h"
#include "osm/search_command.h"
#include "site/site_analysis_command.h"

namespace welm {

std::span<const CommandEntry> command_table() {
  // A function-local static that is built once and lives for the process, so the returned span
  // never dangles; save_state is the only row with `saves` and no `run`.
  static const CommandEntry table[] = {
      {"audit_sites", RunMode::task, &command_audit_sites},
      {"platform", RunMode::now, &command_platform},
      {"analyze_site", RunMode::task, &command_analyze_site},
      {"data_file", RunMode::now, &command_data_file},
      {"load_state", RunMode::writer, &command_load_state},
      {.name = "save_state", .mode = RunMode::writer, .saves = &save_state_saves},
      {"export_csv", RunMode::writer, &command_export_csv},
      {"latest_release", RunMode::task, &command_latest_release},
      {"plan_route", RunMode::task, &command_plan_route},
      {"search", RunMode::task, &command_search},
  };
  return table;
}

}  // namespace welm
