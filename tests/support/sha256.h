// SHA-256 of a byte block (FIPS 180-4), as lower-case hex: golden digests of rendered PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rztest {

std::string sha256_hex(const void* data, size_t size);

// The samples as little-endian 16-bit bytes, whatever the host.
std::string pcm_sha256(const std::vector<int16_t>& samples);

} // namespace rztest
