# cmake -DOUT=file -DHEADERS=a|b|... -P qt_includes.cmake - writes to OUT every angle-bracket
# #include line of the headers named, once each and sorted, so that a file can include them
# ahead of the headers themselves. OUT is rewritten only when its text changes.
set(_lines "")
string(REPLACE "|" ";" _headers "${HEADERS}")
foreach(_h ${_headers})
  file(STRINGS ${_h} _inc REGEX "^#include <[^>]+>")
  list(APPEND _lines ${_inc})
endforeach()
list(REMOVE_DUPLICATES _lines)
list(SORT _lines)
list(JOIN _lines "\n" _text)
file(CONFIGURE OUTPUT ${OUT} CONTENT "// Generated from uic's headers; do not edit.\n${_text}\n" @ONLY)
