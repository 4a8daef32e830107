// The bytes the process has allocated and not freed, in the plain build and under the sanitizers
// alike: a test proves that something leaks nothing by repeating it many times and comparing.
#pragma once

#include <cstddef>

namespace testsupport {

size_t heapInUse();

}  // namespace testsupport
