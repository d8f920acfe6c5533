#ifndef PLATFORM_USABLEPROCESSORS_H
#define PLATFORM_USABLEPROCESSORS_H

// How many processors this process may run on: those of its affinity mask
// (which `taskset` narrows), not all the machine has. At least 1.
int UsableProcessors();

#endif
