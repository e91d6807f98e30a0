#include "mainwindow/PlacementSteps.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A step of 250 rows or tiles takes a few tens of milliseconds.
constexpr size_t kEntriesPerStep = 250;

}  // namespace

void CPlacementSteps::Start(Placement kind, PendingPlacement placement)
{
    Drop(kind);
    m_pending[kind] = Progress{std::move(placement)};
    StepOf(kind);
}

void CPlacementSteps::Step()
{
    std::vector<Placement> kinds;
    for (const auto& [kind, progress] : m_pending)
        kinds.push_back(kind);
    for (Placement kind : kinds)
        StepOf(kind);
}

void CPlacementSteps::StepOf(Placement kind)
{
    auto pending = m_pending.find(kind);
    if (pending == m_pending.end())
        return;
    Progress& progress = pending->second;
    const size_t end = std::min(progress.placement.count, progress.placed + kEntriesPerStep);
    for (; progress.placed < end; ++progress.placed)
        progress.placement.placeOne(progress.placed);
    if (progress.placed < progress.placement.count)
        return;
    // What follows may run a modal loop in which this is stepped again, or
    // a new placement of the same kind starts.
    const std::function<void()> placedAll = std::move(progress.placement.placedAll);
    m_pending.erase(pending);
    if (placedAll)
        placedAll();
}

void CPlacementSteps::Drop(Placement kind)
{
    auto pending = m_pending.find(kind);
    if (pending == m_pending.end())
        return;
    const std::function<void()> dropped = std::move(pending->second.placement.dropped);
    m_pending.erase(pending);
    if (dropped)
        dropped();
}
