/*
 * Walks the C runtime heap with _heapwalk and adds up the sizes of entries marked in use.
 */
#include "HeapUse.h"

#include <malloc.h>

size_t HeapBytesInUse()
{
    _HEAPINFO entry = {};
    size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    }
    return used;
}
