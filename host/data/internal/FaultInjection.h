#pragma once

// Test-only: lets a test make one record insertion fail, to show that a table is built whole
// or not at all. The program never arms it.

namespace ddl::faults {

// The `n`-th record insertion from now (1: the next one) fails with a HostError, once.
// 0 disarms.
void failInsertion(int n);

// Called by the data layer before it stores a record: true when this insertion is to fail.
bool insertionFails();

} // namespace ddl::faults
