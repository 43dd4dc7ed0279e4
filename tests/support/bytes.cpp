/*
 * Writes each byte as two uppercase hex digits, spaced, sixteen to a line, stopping at max and
 * marking the rest with " ...".
 */
#include "bytes.h"

#include <cstdio>

namespace rztest {

std::string hex(const std::vector<uint8_t>& v, size_t max) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < v.size() && i < max; i++) {
        std::snprintf(buf, sizeof buf, "%02X", v[i]);
        if (i) s += (i % 16 == 0) ? '\n' : ' ';
        s += buf;
    }
    if (v.size() > max) s += " ...";
    return s;
}

} // namespace rztest
