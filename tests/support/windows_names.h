#pragma once

#include <string>
#include <string_view>

#include "files/code_page_850.h"
#include "files/device_names.h"
#include "files/native_file_system.h"
#include "support/forwarding_file_system.h"

namespace qx::testing {

/// The file system it wraps with the names of Windows, as
/// win32_file_system has them: UTF-8 text, read from a header as UTF-8 or
/// code page 850 and written to one in code page 850 where DOS can read
/// it, and "_" before a name that Windows takes for a device.
class windows_names final : public forwarding_file_system {
 public:
  using forwarding_file_system::forwarding_file_system;
  std::string name_from_header(std::string_view header) const override {
    return utf8_or_cp850(header);
  }
  std::string name_for_header(std::string_view name) const override {
    return cp850_or_utf8(name);
  }
  name_text names() const override { return name_text::utf8; }
  std::string holdable_name(std::string_view name) const override {
    return outside_device_names(name);
  }
};

/// The real file system with the names of Windows, for runs in process:
/// the Win32 one itself on Windows, elsewhere the POSIX one behind
/// windows_names.
class real_windows_names {
 public:
  file_system& files() {
#if defined(_WIN32)
    return native_;
#else
    return windows_;
#endif
  }

 private:
  native_file_system native_;
  windows_names windows_{native_};
};

}  // namespace qx::testing
