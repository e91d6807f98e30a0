#pragma once
// What the window still has to place of a long reply (a list's rows, the
// category tiles, the user's own categories), a step at a time between the
// window's messages, so that it takes input, paints and answers while a list
// of thousands goes in. The window calls Step on a timer of its own while
// anything is pending; what follows a placement (its picture worker, the
// wait for it) comes once all of it stands.

#include <cstddef>
#include <functional>
#include <map>

// The window's placements: one of each may be pending.
enum class Placement
{
    kGameRows,
    kPluginRows,
    kJiasuqiRows,
    kCategoryTiles,
    kOwnCategories,
};

struct PendingPlacement
{
    size_t count = 0;
    // Places the entry of this index; called in order, once each.
    std::function<void(size_t)> placeOne;
    // Once every entry stands.
    std::function<void()> placedAll;
    // When it is dropped before (a newer list of its kind, a session's end).
    std::function<void()> dropped;
};

class CPlacementSteps
{
public:
    // Takes the placement over in place of one of its kind (which is dropped)
    // and places its first step now.
    void Start(Placement kind, PendingPlacement placement);
    // The next step of every pending placement.
    void Step();
    void Drop(Placement kind);
    bool IsPending() const { return !m_pending.empty(); }
    bool IsPending(Placement kind) const { return m_pending.count(kind) != 0; }

private:
    struct Progress
    {
        PendingPlacement placement;
        size_t placed = 0;
    };

    void StepOf(Placement kind);

    std::map<Placement, Progress> m_pending;
};
