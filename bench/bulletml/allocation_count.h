#pragma once
// Every heap allocation of the benchmark program is counted (the global
// operator new is replaced in allocation_count.cpp), so a benchmark can tell
// how many happened while it ran.

unsigned long long allocationCount();
