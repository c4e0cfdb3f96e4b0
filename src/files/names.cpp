#include "files/names.h"

#include <algorithm>
#include <string_view>

#include "files/ascii.h"

namespace qx {
namespace {

bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

bool is_kept(char c) {
  constexpr std::string_view punctuation = "-_#!@$~";
  return is_lower(c) || (c >= '0' && c <= '9') ||
         punctuation.find(c) != std::string_view::npos;
}

}  // namespace

void clean_name_chars(std::string& text) {
  for (char& c : text) {
    c = ascii_lower(c);
    if (!is_kept(c)) c = '_';
  }
}

void make_83_name(std::string& name, std::string& ext) {
  clean_name_chars(name);
  if (!ext.empty()) ext.erase(0, 1);
  clean_name_chars(ext);
  if (name.size() > 8) name.resize(8);
  if (ext.size() > 3) ext.resize(3);
}

void fold_83_case(std::string& path) {
  if (std::any_of(path.begin(), path.end(), is_lower)) return;
  std::transform(path.begin(), path.end(), path.begin(), ascii_lower);
}

}  // namespace qx
