#ifndef BATCH_USABLECORES_H
#define BATCH_USABLECORES_H

// The cores this process may run on: those of its CPU affinity (taskset, a
// container's cpuset), else all the machine has; at least 1. Threads beyond
// them only take turns.
int UsableCores();

#endif
