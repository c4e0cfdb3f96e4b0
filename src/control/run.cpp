#include "control/run.h"

#include <algorithm>
#include <chrono>

#include "combine/combine_parts.h"
#include "common/reporter.h"
#include "control/command_line.h"
#include "control/resolve_source.h"
#include "files/char_classes.h"
#include "files/names.h"
#include "files/path_parts.h"
#include "files/processor_count.h"
#include "files/terminal_check.h"
#include "format/part_file.h"
#include "split/split_file.h"

namespace qx {
namespace {

// Ends a run that an exception no numbered message covers (out of memory,
// above all) has cut short.
int end_unexpectedly(reporter& report) {
  try {
    return report.close(ending::unexpected);
  } catch (...) {
    // Nothing more can be said; the exit code still tells.
  }
  return row_of(ending::unexpected).exit_code;
}

bool names_first_part(const std::string& ext) {
  std::string folded = ext;
  for (char& c : folded) c = ascii_lower(c);
  return folded == part_file_suffix(1);
}

// The first part's path without its extension, as shown and as opened: the
// directory as given, the name as the directory stores it. A name that no
// file here can have is looked for as one can have it: parts "aux.b01" ...
// are held on Windows as "_aux.b01" ...
part_set_location part_set_of(const file_system& files,
                              const named_source& source) {
  path_parts shown = split_path_uncut(source.source_path);
  path_parts opened = split_path_uncut(source.open_path);
  const std::string name = files.holdable_name(shown.name);
  return {shown.drive + shown.dir + name, opened.drive + opened.dir + name};
}

// What the start-up asks of a run in a console window of its own.
void place_outputs_beside_file(settings& s) {
  s.option_flags |= OPT_SAMEDIR;
  s.parts_beside_source = true;
}

bool asks_for_usage(const std::string& word) {
  return word == "--help" || word == "/?" || word == "-?" || word == "-h";
}

}  // namespace

std::int64_t system_clock_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t steady_clock_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::optional<progress_terminal> progress_terminal_here(
    std::ostream& error, steady_clock_function clock) {
  if (!is_terminal(standard_stream::error)) return std::nullopt;
  return progress_terminal{error, std::move(clock),
                           is_terminal(standard_stream::output)};
}

unsigned split_threads_here(file_system& files) {
  constexpr unsigned enough = 4;
  return std::clamp(usable_cores(files), 1u, enough);
}

int run_qx(const std::vector<std::string>& args, bool qx_g_defined,
           file_system& files, std::ostream& console, clock_function clock,
           unsigned threads, bool threads_by_work,
           const progress_terminal* terminal, run_start* start) {
  progress_line progress;
  reporter report(console, &progress);
  try {
    command_line line = read_command_line(args, qx_g_defined);
    // Set before the banner, so -q and -sh already govern it.
    const print_mode mode = print_mode_of(line.settings);
    report.set_mode(mode);
    if (start != nullptr) {
      start->mode = mode;
      if (start->outputs_beside_file &&
          start->outputs_beside_file(line.settings.has(OPT_SHELL)))
        place_outputs_beside_file(line.settings);
    }
    const settings& s = line.settings;
    if (terminal != nullptr && !mode.quiet && !mode.shell)
      progress.show_on(*terminal, mode.german);
    report.show(note::banner_title);
    report.show(note::banner_names);
    report.show(note::banner_date);
    if (line.usage) usage_exit(report, *line.usage);

    // Alone on the command line, "--help" and the "/?", "-?" and "-h" of
    // DOS and Windows users ask for the usage text and "--version" for the
    // banner alone; anywhere else these words keep their old meaning (a
    // file name first; later a word that does nothing, or for "/?" a
    // syntax error).
    if (args.size() == 2 && asks_for_usage(args[1]))
      return report.close(ending::usage_shown);
    if (args.size() == 2 && args[1] == "--version")
      return report.close(ending::banner_shown);

    const std::string& argument = args[1];
    if (argument.size() > name_text_limit)
      report.end(ending::source_unreadable, argument);
    run_services services{files,   report,         progress, std::move(clock),
                          threads, threads_by_work};
    const named_source source = resolve_source(files, argument);
    // A name with the extension .b01 in any case is a set to combine.
    if (names_first_part(source.path_parts.ext))
      combine_parts(services, s, part_set_of(files, source));
    split_file(services, s, line.part_wanted, line.recovery_wanted, source,
               line.split_param);
    return report.close(ending::split_done);
  } catch (const run_end& end) {
    return end.exit_code;
  } catch (...) {
    return end_unexpectedly(report);
  }
}

}  // namespace qx
