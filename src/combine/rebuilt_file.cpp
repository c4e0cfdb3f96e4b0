#include "combine/rebuilt_file.h"

#include "combine/target_name.h"
#include "files/path_parts.h"

namespace qx {

rebuilt_names names_of_rebuilt(file_system& files, const settings& s,
                               const part_set_location& location,
                               const std::string& parts_dir,
                               const std::string& header_name) {
  const bool same_dir = s.has(OPT_SAMEDIR);
  const std::string& upload = s.upload_name;
  // With -t the -u value is a name in the parts' directory: it is looked
  // up there.
  const bool upload_is_directory =
      !upload.empty() &&
      names_directory(files, same_dir ? parts_dir + upload : upload);
  // The header's bytes become a name as the platform reads them (on
  // Windows, a name of DOS times as code page 850, and "aux.c", a device
  // there, as "_aux.c").
  rebuilt_names names;
  names.name = target_name_of(files, header_name, location.shown_base, upload,
                              upload_is_directory);
  names.path = names.name;
  names.preferred = temporary_name_of(names.name, files.names());
  if (same_dir) {
    names.path = parts_dir + names.path;
    names.preferred = parts_dir + names.preferred;
  }
  return names;
}

bool rebuilt_file::create(file_system& files, const rebuilt_names& names) {
  writing_ = temp_.create(files, names.path, buffer_, names.preferred);
  return writing_;
}

void rebuilt_file::start_write_back(std::int64_t end) {
  if (end - written_back_ < write_back_step) return;
  temp_.handle().start_write_back(written_back_, end - written_back_);
  written_back_ = end;
}

void rebuilt_file::discard() {
  temp_.discard();
  writing_ = false;
  written_back_ = 0;
}

}  // namespace qx
