#pragma once

// What a directory name's trailing "\" becomes when a name is joined to it:
// on Windows the separator it is, elsewhere written "/" (where "\" inside a
// name is an ordinary character).
#if defined(_WIN32)
#define QX_AFTER_BACKSLASH "\\"
#else
#define QX_AFTER_BACKSLASH "/"
#endif
