#pragma once

#include <cstddef>

namespace sonvarek {

// The processor cores this process may run on (its affinity mask, which a container or
// `taskset` narrows), at least 1.
size_t UsableCoreCount();

}  // namespace sonvarek
