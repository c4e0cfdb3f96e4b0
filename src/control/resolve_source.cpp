/*
 * Turns a command-line name into the paths and parts a run works with; a name that find_first does
 * not find goes on as given.
 */
#include "control/resolve_source.h"

#include <optional>

#include "files/lookup.h"
#include "files/names.h"

namespace qx {

named_source resolve_source(file_system& files, const std::string& argument) {
  named_source source{argument, argument, argument, {}};
  if (std::optional<std::string> stored = find_first(files, argument)) {
    path_parts opened = split_path_uncut(argument);
    source.source_path = opened.drive + opened.dir + *stored;
    source.open_path = source.source_path;
  }
  // Folds source_path only: open_path was copied before and keeps the stored spelling, while the
  // parts below come from the folded text.
  fold_83_case(source.source_path);
  source.path_parts = split_path_long(source.source_path, files.names());
  return source;
}

}  // namespace qx
