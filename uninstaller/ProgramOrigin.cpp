#include "uninstaller/ProgramOrigin.h"

#include "services/FileUtil.h"
#include "services/TextConvert.h"
#include "uninstaller/Relocation.h"

#include <cstdio>

namespace {

// The identity's three numbers on the first line, the folder on the second.
std::string OriginText(const ProgramOrigin& origin)
{
    char numbers[40] = {};
    snprintf(numbers, sizeof(numbers), "%lu %lu %lu\n", origin.identity.volume, origin.identity.indexHigh,
             origin.identity.indexLow);
    return numbers + WideToUtf8(origin.folder);
}

ProgramOrigin ReadOrigin(const std::wstring& copyFolder)
{
    const std::string text = ReadFileToString(copyFolder + kOriginFileName);
    const size_t lineEnd = text.find('\n');
    ProgramOrigin origin;
    unsigned long volume = 0, indexHigh = 0, indexLow = 0;
    char end = 0;
    if (lineEnd == std::string::npos || lineEnd + 1 == text.size() ||
        sscanf(text.substr(0, lineEnd).c_str(), "%lu %lu %lu%c", &volume, &indexHigh, &indexLow, &end) != 3)
        return origin;
    origin.identity = {volume, indexHigh, indexLow};
    origin.folder = Utf8ToWide(text.substr(lineEnd + 1));
    origin.known = true;
    return origin;
}

}  // namespace

ProgramOrigin OriginOf(const std::wstring& folder)
{
    ProgramOrigin origin;
    const PathPlace place = PlaceOf(folder);
    if (!place.Known() || !place.missing.empty())
        return origin;
    origin.known = true;
    origin.folder = folder;
    origin.identity = place.existing.front();
    return origin;
}

bool WriteOrigin(const ProgramOrigin& origin, const std::wstring& copyFolder)
{
    return origin.known && WriteStringToNewFile(OriginText(origin), copyFolder + kOriginFileName);
}

ProgramOrigin RunningProgramOrigin()
{
    const std::wstring programFolder = GetModuleFolder();
    return IsRelocatedCopyFolder(programFolder) ? ReadOrigin(programFolder) : OriginOf(programFolder);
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
    return now.Is(origin.identity, Sameness::kPossible) ? OriginMatch::kUnconfirmed : OriginMatch::kOther;
}
