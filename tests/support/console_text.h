#pragma once

#include <string>

namespace qx::testing {

// Console texts that many end-to-end cases share, written out by hand.

inline const std::string banner_de =
    "\nBinaerer Dateisplitter V2.00g(DOS_8.3_Dateinamen)/VORNIK (20000310)\n\n";
inline const std::string banner_en =
    "\nBinary file splitter V2.00g(DOS_8.3_filenames)/VORNIK (20000310)\n\n";
inline const std::string banner_shell =
    "[QX]:400 2.00g\n[QX]:402 \n[QX]:404 20000310\n";

}  // namespace qx::testing
