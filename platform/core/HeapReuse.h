#pragma once

// Keeps the memory the program frees for its own next allocations instead of giving it back to the system at
// once. A price list of a million rows fills and empties arrays of tens of megabytes at each load, sort and
// filter; memory new to the process costs a page fault per 4 KiB page when first written, which on some virtual
// machines takes tens of microseconds, so that a title click would wait longer for its fresh scratch arrays
// than for the sort itself. Memory the process once held is reused without faults: the peak stays the largest
// the work ever needs, and what the process holds no longer falls below it. Acts only where the C library allows
// it (glibc); elsewhere nothing changes. Call once, early in the program.
void keepFreedHeapForReuse();
