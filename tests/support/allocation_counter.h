// Counts heap allocations made through operator new, over-aligned ones
// included, anywhere in the process (the library's included) while counting
// is on. Linking this replaces the
// global operator new and delete of the executable.
#ifndef VEMO_TESTS_ALLOCATION_COUNTER_H
#define VEMO_TESTS_ALLOCATION_COUNTER_H

#include <cstdint>

namespace vemo_test {

class AllocationCounter {
public:
    AllocationCounter();   // starts counting from zero
    ~AllocationCounter();  // stops counting
    AllocationCounter(const AllocationCounter &) = delete;
    AllocationCounter &operator=(const AllocationCounter &) = delete;

    uint64_t Count() const;         // every allocation
    uint64_t AlignedCount() const;  // of those, the over-aligned ones
};

} // namespace vemo_test

#endif
