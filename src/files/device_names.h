#pragma once

#include <string>
#include <string_view>

namespace qx {

/// Whether Windows takes a file name for one of its devices: its stem,
/// what comes before the first "." without the spaces at its end, is CON,
/// PRN, AUX, NUL, CONIN$, CONOUT$, or COM or LPT with one digit (0-9, or
/// the superscripts 1-3 of Latin-1 in UTF-8), in any case. "aux.c",
/// "Con.tar.gz", "nul .dat" and "com1" name devices; "auxi.c" and
/// "_aux.c" do not.
bool names_a_device(std::string_view file_name);

/// A file name as Windows can hold it: one that names a device with "_"
/// before it ("aux.c" is "_aux.c"), any other as it is.
std::string outside_device_names(std::string_view file_name);

}  // namespace qx
