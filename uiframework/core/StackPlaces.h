#pragma once
// Records that scopes on the stack keep of themselves elsewhere, and how to
// tell the ones whose code never returned. A hardware fault in code that the
// system called back (a dispatched message, a paint) is swallowed at that
// callback boundary and leaves the stack without running any destructor: a
// scope on the part left never ends itself. Every scope still under way
// belongs to a caller of the code now running, and the stack grows
// downwards, so a record of a scope at or below the frame of the code that
// asks was left by code that will never return. A record names its scope's
// address, which is compared only, never followed.

#include <functional>
#include <iterator>
#include <vector>

namespace CalUI {

// Erases the records whose scope lies at `deepest` or below it: none of them
// can be under way in a caller of the code that stands there (a new scope at
// `deepest` passes its own address).
template <class Record, class PlaceOf>
void EraseLeftBehind(std::vector<Record>& records, const void* deepest, PlaceOf placeOf)
{
    std::erase_if(records, [&](const Record& record) {
        return !std::greater<const void*>()(static_cast<const void*>(placeOf(record)), deepest);
    });
}

// The same from the caller's point of view: out of line, so that its own
// local lies below every frame that called it.
template <class Record, class PlaceOf>
[[gnu::noinline]] void EraseAbandoned(std::vector<Record>& records, PlaceOf placeOf)
{
    volatile char here = 0;
    EraseLeftBehind(records, const_cast<const char*>(&here), placeOf);
}

// Erases the record of the scope at `place` and every record made after it
// (deeper scopes that never ended); nothing when no record has that place.
template <class Record, class PlaceOf>
void EraseFrom(std::vector<Record>& records, const void* place, PlaceOf placeOf)
{
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (static_cast<const void*>(placeOf(*record)) == place) {
            records.erase(std::prev(record.base()), records.end());
            return;
        }
    }
}

}  // namespace CalUI
