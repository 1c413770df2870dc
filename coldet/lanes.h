// The four-wide float lanes (F4) and two-wide double lanes (D2) of the
// walks: SSE2 where the compiler offers it (every x86-64 build, and so all
// three copies of the walks), else plain C++.
#ifndef COLDET_LANES_H
#define COLDET_LANES_H

#if defined(__SSE2__)
#include "lanes_sse2.h"
#else
#include "lanes_plain.h"
#endif

#endif
