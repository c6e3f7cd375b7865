// The heap-allocation counter of the pool test program (its operator new counts while
// countingAllocations is set).
#pragma once

extern bool countingAllocations;
extern int allocations;
