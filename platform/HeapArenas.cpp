/*
 * Caps glibc's malloc at two arenas unless MALLOC_ARENA_MAX is already set.
 */
#include "HeapArenas.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

void LimitHeapArenas()
{
    if (std::getenv("MALLOC_ARENA_MAX"))
        return;
    mallopt(M_ARENA_MAX, 2);
}

}  // namespace platform
