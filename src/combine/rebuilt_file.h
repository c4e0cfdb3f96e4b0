#pragma once

#include <cstdint>
#include <string>

#include "combine/combine_parts.h"
#include "common/settings.h"
#include "files/file_system.h"
#include "files/staged_file.h"
#include "files/streams.h"

namespace qx {

/// The names of the file a combine rebuilds.
struct rebuilt_names {
  std::string name;       // as the failure report names it
  std::string path;       // where the file is rebuilt
  std::string preferred;  // the temporary name meant for it
};

/// Where the file the header names (header_name) is rebuilt: beside the
/// parts with -t (parts_dir), else here, or under the -u name.
rebuilt_names names_of_rebuilt(file_system& files, const settings& s,
                               const part_set_location& location,
                               const std::string& parts_dir,
                               const std::string& header_name);

/// The temporary file a combine rebuilds the file in, written by offset,
/// until its commit gives it its name.
class rebuilt_file {
 public:
  /// Creates the temporary file for names; false when it cannot be.
  bool create(file_system& files, const rebuilt_names& names);
  /// The file the blocks go to: none where the set is only checked.
  file* out() { return writing_ ? &temp_.handle() : nullptr; }
  bool writing() const { return writing_; }
  file& handle() { return temp_.handle(); }
  const std::string& temp_name() const { return temp_.temp_name(); }

  /// Starts writing back what the file holds up to end, a step at a time,
  /// so that the sync before the rename has little left to wait for. Only
  /// a head start: a refusal is left for that sync to find.
  void start_write_back(std::int64_t end);

  /// Makes data, time and name durable and gives the file its name.
  commit_result commit() { return temp_.commit(durability::data_and_name); }
  /// Removes the temporary file; a later create starts anew.
  void discard();

 private:
  page_buffer buffer_{stream_buffer_size};
  staged_file temp_;
  bool writing_ = false;
  std::int64_t written_back_ = 0;  // bytes from the start sent to the disk
};

}  // namespace qx
