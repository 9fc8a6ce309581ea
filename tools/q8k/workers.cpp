/*
 * Counts processors from the affinity mask, or failing that from the hardware.
 */
#include "tools/q8k/workers.h"

#include <sched.h>

namespace quadrivo::q8k {

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // The call above fails when the kernel's mask outgrows cpu_set_t; this count may be 0.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? int(all) : 1;
}

} // namespace quadrivo::q8k
