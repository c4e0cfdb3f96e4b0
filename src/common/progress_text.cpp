#include "common/progress_text.h"

#include <algorithm>
#include <string_view>

namespace qx {
namespace {

struct stage_words {
  progress_stage stage;
  std::string_view german;
  std::string_view english;
};

// The line is no numbered message: it goes to standard error only, never
// in shell mode, and has no shell form. Its words stand here, in the
// German without umlauts that the messages use.
constexpr stage_words words[] = {
    {progress_stage::splitting, "Zerteile", "Splitting"},
    {progress_stage::upload_file, "Schreibe Upload-Datei",
     "Writing the upload file"},
    {progress_stage::recovery_parts, "Wiederherstellungsteile",
     "Recovery parts"},
    {progress_stage::checking, "Pruefe Teile", "Checking parts"},
    {progress_stage::checking_recovery, "Pruefe Wiederherstellungsteile",
     "Checking recovery parts"},
    {progress_stage::rebuilding, "Erzeuge verlorene Teile neu",
     "Rebuilding lost parts"},
};

// The rate is shown once the stage has run this long: before, a few
// blocks read at once would give a figure that means nothing.
constexpr std::int64_t rate_after_ms = 250;

std::string_view name_of(progress_stage stage, bool german) {
  for (const stage_words& w : words)
    if (w.stage == stage) return german ? w.german : w.english;
  return {};
}

}  // namespace

std::string byte_amount(std::int64_t bytes, bool german) {
  bytes = std::max<std::int64_t>(bytes, 0);
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr std::string_view units[] = {"KiB", "MiB", "GiB"};
  std::size_t unit = 0;
  std::int64_t scale = 1024;
  while (unit + 1 < std::size(units) && bytes >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  // Tenths cut off, not rounded: 1048575 bytes are "1023.9 KiB", never
  // "1024.0 KiB".
  const std::int64_t tenths = bytes * 10 / scale;
  return std::to_string(tenths / 10) + (german ? ',' : '.') +
         std::to_string(tenths % 10) + ' ' + std::string(units[unit]);
}

std::string progress_text(const progress_view& view, bool german) {
  std::string line(name_of(view.stage, german));
  line += ": ";
  // A block read from two copies counts twice: the line never shows more
  // than the whole.
  const std::int64_t done =
      view.total > 0 ? std::min(view.done, view.total) : view.done;
  line += byte_amount(done, german);
  if (view.total > 0) {
    line += german ? " von " : " of ";
    line += byte_amount(view.total, german);
    line += " (" + std::to_string(done * 100 / view.total) +
            (german ? " %)" : "%)");
  }
  if (view.elapsed_ms >= rate_after_ms)
    line +=
        ", " + byte_amount(view.done * 1000 / view.elapsed_ms, german) + "/s";
  return line;
}

}  // namespace qx
