// A path as the UTF-16 text the noise designer's calls take; one definition for the suites'
// headers that both use it.
#pragma once

#include <filesystem>
#include <string>

namespace rztest {

inline std::u16string u16(const std::filesystem::path& p) {
    return p.u16string();
}

} // namespace rztest
