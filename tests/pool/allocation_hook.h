// A function called at every heap allocation through operator new, aligned
// or not, with the alignment asked for. Linking this replaces the global
// operator new and delete of the executable.
#ifndef VEMO_TESTS_ALLOCATION_HOOK_H
#define VEMO_TESTS_ALLOCATION_HOOK_H

#include <cstddef>

namespace vemo_test {

using AllocationHook = void (*)(std::size_t alignment);
// Null: none. The hook must not allocate.
void SetAllocationHook(AllocationHook hook);

} // namespace vemo_test

#endif
