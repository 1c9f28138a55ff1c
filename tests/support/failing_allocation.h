// Makes one chosen heap allocation of the calling thread fail with
// std::bad_alloc. Comes with the vemo_allocation_counter seam, which replaces
// the global operator new of the whole process, the library's included.
#ifndef VEMO_TESTS_FAILING_ALLOCATION_H
#define VEMO_TESTS_FAILING_ALLOCATION_H

namespace vemo_test {

class FailingAllocation {
public:
    explicit FailingAllocation(int nth);  // 1: the next allocation on this thread
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation &) = delete;
    FailingAllocation &operator=(const FailingAllocation &) = delete;

    // The chosen allocation was reached (and failed).
    bool Failed() const;
};

} // namespace vemo_test

#endif
