#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// The words of a Windows command line (UTF-8), the program first, split
/// as the system's CommandLineToArgvW splits them, but for a folder that
/// cmd users write in quotes with its trailing backslash, "C:\Mein
/// Upload\": those rules read its \" as a quote inside the word, which then
/// becomes C:\Mein Upload" and swallows the words behind it. A quote behind
/// an odd run of backslashes, inside quotes and followed by a blank or the
/// end of the line, is read the system's way (a quote of the text, as in
/// -s "sag \"hallo\" bitte") wherever that leaves the line's quotes
/// balanced; where it would leave them open, the fewest of these quotes,
/// the last ones first, close the quotes instead and keep their backslash.
std::vector<std::string> command_line_words(std::string_view line);

}  // namespace qx
