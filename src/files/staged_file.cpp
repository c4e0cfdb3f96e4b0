#include "files/staged_file.h"

#include <optional>

#include "files/path_parts.h"
#include "files/temporary_file.h"

namespace qx {

bool staged_file::create(file_system& files, const std::string& final_name,
                         page_buffer& buffer, const std::string& preferred) {
  discard();
  files_ = &files;
  final_name_ = final_name;
  std::string tried;
  std::optional<temporary_file> made =
      create_temporary(files, final_name, preferred, tried);
  if (!made) {
    temp_name_ = tried;
    return false;
  }
  temp_name_ = made->name;
  owned_ = true;
  written_back_ = 0;
  file_ = std::move(made->handle);
  stream_ = std::make_unique<output_stream>(*file_, buffer);
  return true;
}

void staged_file::start_write_back() {
  const std::int64_t handed = stream_->handed();
  if (handed - written_back_ < write_back_step) return;
  file_->start_write_back(written_back_, handed - written_back_);
  written_back_ = handed;
}

commit_result staged_file::commit(durability d) {
  bool ok = stream_->flush();
  stream_.reset();
  if (d == durability::data_and_name) ok = ok && file_->sync();
  ok = file_->close() && ok;
  file_.reset();
  if (!ok) {
    discard();
    return commit_result::write_failed;
  }
  if (!files_->rename(temp_name_, final_name_)) {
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
  file_.reset();
  if (owned_) files_->remove(temp_name_);
  owned_ = false;
}

}  // namespace qx
