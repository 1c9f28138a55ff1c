// Makes the platform's bounded print fail for the next `count` calls made by
// anything in this process; later calls print normally.
#ifndef VEMO_TESTS_PRINT_FAILURE_H
#define VEMO_TESTS_PRINT_FAILURE_H

namespace vemo_test {

void FailNextPrints(int count);

} // namespace vemo_test

#endif
