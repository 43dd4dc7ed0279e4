#include "alloc_fail.h"

#include <cstddef>
#include <new>

namespace {

thread_local int fail_at = -1;
thread_local int counted = 0;
thread_local size_t largest = 0;

bool should_fail(size_t size) {
    if (size > largest) largest = size;
    const int n = counted++;
    return fail_at >= 0 && n == fail_at;
}

} // namespace

namespace rztest {

void fail_nothrow_allocation_at(int n) {
    fail_at = n;
    counted = 0;
    largest = 0;
}

int nothrow_allocations() {
    return counted;
}

size_t largest_nothrow_allocation() {
    return largest;
}

} // namespace rztest

// The plain forms underneath, so a sanitizer still pairs every new with its delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (should_fail(size)) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (should_fail(size)) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

// The engine's scratch blocks come from the aligned form.
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    if (should_fail(size)) return nullptr;
    try {
        return ::operator new[](size, align);
    } catch (...) {
        return nullptr;
    }
}
