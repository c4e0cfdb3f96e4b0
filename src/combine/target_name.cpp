#include "combine/target_name.h"

#include "files/names.h"
#include "files/path_parts.h"

namespace qx {
namespace {

std::string reduced(const std::string& path) {
  path_parts parts = split_path(path);
  make_83_name(parts.name, parts.ext);
  if (parts.ext.empty()) return parts.name;
  return parts.name + "." + parts.ext;
}

}  // namespace

std::string target_name_of(const std::string& header_name,
                           const std::string& parts_base_name,
                           const std::string& upload_name,
                           bool upload_is_directory) {
  std::string target = reduced(header_name);
  if (target.empty()) target = reduced(parts_base_name);
  if (target.empty()) target = "_";
  if (upload_name.empty()) return target;
  if (upload_is_directory) return in_directory(upload_name, target);
  return upload_name;
}

std::string temporary_name_of(const std::string& target) {
  // Only the file name is looked at: a dot in a directory stays.
  std::size_t name_start = target.find_last_of("\\/");
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot < name_start) return target + ".$";
  std::string temp = target;
  if (dot + 1 == temp.size())
    temp += '$';
  else
    temp[dot + 1] = '$';
  return temp;
}

}  // namespace qx
