#pragma once

namespace qx {

enum class standard_stream { output, error };

/// Whether the stream goes to a terminal: a tty, or on Windows a console.
/// A file, a pipe or a closed stream is none.
bool is_terminal(standard_stream stream);

}  // namespace qx
