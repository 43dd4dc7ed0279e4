// Failing allocations on demand. The engine allocates through the nothrow forms of new and
// new[] (its scratch blocks through the aligned new[]); linking this file replaces them for the
// whole test program with forms that can be told to fail. Only the calling thread is affected, and nothing
// fails until asked.
#pragma once

#include <cstddef>

namespace rztest {

// The n-th nothrow allocation from now (0-based) on this thread answers null; -1 stops.
void fail_nothrow_allocation_at(int n);
// Nothrow allocations on this thread since the last fail_nothrow_allocation_at, and the
// largest size asked for among them.
int nothrow_allocations();
size_t largest_nothrow_allocation();

// Fails the n-th allocation while in scope.
struct FailAllocationAt {
    explicit FailAllocationAt(int n) { fail_nothrow_allocation_at(n); }
    ~FailAllocationAt() { fail_nothrow_allocation_at(-1); }
    FailAllocationAt(const FailAllocationAt&) = delete;
    FailAllocationAt& operator=(const FailAllocationAt&) = delete;
};

} // namespace rztest
