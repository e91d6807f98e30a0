/*
 * Finds which folder the running uninstaller came from and compares a folder with that origin by
 * what the file system says it is, not by its spelling.
 */
#include "uninstaller/ProgramOrigin.h"

#include "services/FileUtil.h"

ProgramOrigin RunningProgramOrigin()
{
    const std::wstring programFolder = GetModuleFolder();
    const ProgramOrigin recorded = RecordedOrigin(programFolder);
    // A relocated copy finds the origin recorded beside it; a start in place falls back to the
    // identity of its own folder.
    return recorded.known ? recorded : OriginOf(programFolder);
}

OriginMatch MatchOrigin(const ProgramOrigin& origin, const std::wstring& folder)
{
    if (!origin.known)
        return OriginMatch::kOriginUnknown;
    const PathPlace place = PlaceOf(folder);
    if (!place.Known())
        return OriginMatch::kUnreachable;
    if (!place.missing.empty())
        return OriginMatch::kFolderMissing;
    const FileIdentity& now = place.existing.front();
    if (now.Is(origin.identity, Sameness::kCertain))
        return OriginMatch::kSame;
    // A certain match counts first; a match that is only possible because the volume could not be
    // named is reported apart from a surely different folder.
    return now.Is(origin.identity, Sameness::kPossible) ? OriginMatch::kUnconfirmed : OriginMatch::kOther;
}
