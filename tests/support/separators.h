#pragma once

// The separator of the names qx forms by putting a name into a directory:
// on Windows "\" (and every "/" of the directory becomes one), elsewhere
// "/".
#if defined(_WIN32)
#define QX_SEPARATOR "\\"
#else
#define QX_SEPARATOR "/"
#endif

// What a directory name's trailing "\" becomes when a name is joined to it:
// on Windows the separator it is, elsewhere written "/" (where "\" inside a
// name is an ordinary character).
#define QX_AFTER_BACKSLASH QX_SEPARATOR
