#pragma once
// What the process holds on the C runtime's heap, where the client's own
// objects, libcurl's and OpenSSL's live: for tests that show something is
// let go again.

#include <cstddef>

// The bytes of the heap's blocks in use.
size_t HeapBytesInUse();
