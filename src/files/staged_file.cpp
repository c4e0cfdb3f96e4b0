#include "files/staged_file.h"

#include <cerrno>
#include <optional>

#include "files/identity.h"
#include "files/path_parts.h"
#include "files/temporary_claim.h"

namespace qx {

bool staged_file::create(file_system& files, const std::string& final_name,
                         page_buffer& buffer, const std::string& preferred) {
  discard();
  files_ = &files;
  final_name_ = final_name;
  preferred_ = preferred;
  std::string tried;
  std::optional<temporary_file> made =
      create_temporary(files, final_name, preferred, tried);
  if (!made) {
    temp_ = temporary_file{tried, nullptr};
    return false;
  }
  temp_ = std::move(*made);
  owned_ = true;
  written_back_ = 0;
  stream_ = std::make_unique<output_stream>(*temp_.handle, buffer);
  return true;
}

void staged_file::start_write_back() {
  const std::int64_t handed = stream_->handed();
  if (handed - written_back_ < write_back_step) return;
  temp_.handle->start_write_back(written_back_, handed - written_back_);
  written_back_ = handed;
}

commit_result staged_file::commit(durability d) {
  bool ok = stream_->flush();
  stream_.reset();
  if (d == durability::data_and_name) ok = ok && temp_.handle->sync();
  // An unnamed file gets a name only now, complete and, when asked, on the
  // disk: a run killed before this leaves nothing of it. Where nothing has
  // the final name, it takes that one in one step; else a temporary name,
  // which the rename moves over the file there.
  bool in_place = false;
  if (ok && temp_.transient) {
    in_place = temp_.handle->keep(final_name_);
    if (in_place)
      temp_.transient = false;
    else
      ok = (errno == EEXIST || errno == EINVAL) &&
           name_temporary(*files_, temp_, final_name_, preferred_);
  }
  // The claim goes while the file is still locked, so that no later run
  // takes this live one's file for a killed one's.
  if (ok && temp_.claimed) {
    ok = drop_claim(*files_, temp_.name);
    if (ok) temp_.claimed = false;
  }
  std::optional<file_identity> placed;
  if (in_place) placed = temp_.handle->identity();
  ok = temp_.handle->close() && ok;
  if (!ok) {
    // Nothing had the final name before this run's file took it.
    if (in_place) remove_if_same(*files_, final_name_, placed);
    owned_ = owned_ && !in_place;
    discard();
    return commit_result::write_failed;
  }
  temp_.handle.reset();
  if (!in_place && !files_->rename(temp_.name, final_name_)) {
    discard();
    return commit_result::rename_failed;
  }
  owned_ = false;
  if (d == durability::none) return commit_result::done;
  // The new name reaches the disk too before anything that relies on it.
  path_parts final_parts = split_path_uncut(final_name_);
  return files_->sync_directory(final_parts.drive + final_parts.dir)
             ? commit_result::done
             : commit_result::name_not_durable;
}

void staged_file::discard() {
  stream_.reset();
  // A claim that cannot be removed keeps its file: a later run removes
  // both, once this one has let go of the lock.
  if (owned_ && temp_.claimed && !drop_claim(*files_, temp_.name))
    owned_ = false;
  temp_.claimed = false;
  // A file still without a name goes with its handle.
  temp_.handle.reset();
  if (owned_ && !temp_.transient) files_->remove(temp_.name);
  owned_ = false;
}

}  // namespace qx
