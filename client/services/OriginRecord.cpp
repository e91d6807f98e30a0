#include "services/OriginRecord.h"

#include "services/FileUtil.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"

#include <cstdio>

namespace {

// A file identity's three numbers, on a line of their own.
std::string IdentityLine(const FileIdentity& identity)
{
    char numbers[40] = {};
    snprintf(numbers, sizeof(numbers), "%lu %lu %lu\n", identity.volume, identity.indexHigh, identity.indexLow);
    return numbers;
}

// The line's three numbers and nothing else; false otherwise.
bool ReadIdentityLine(const std::string& line, FileIdentity& identity)
{
    unsigned long volume = 0, indexHigh = 0, indexLow = 0;
    char end = 0;
    if (sscanf(line.c_str(), "%lu %lu %lu%c", &volume, &indexHigh, &indexLow, &end) != 3)
        return false;
    identity = {volume, indexHigh, indexLow};
    return true;
}

// The origin's identity on the first line, the copy folder's own on the
// second, the origin's folder after them.
std::string OriginText(const ProgramOrigin& origin, const FileIdentity& copyFolder)
{
    return IdentityLine(origin.identity) + IdentityLine(copyFolder) + WideToUtf8(origin.folder);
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
    FileIdentity copy;
    return origin.known && IdentityOf(copyFolder, copy) &&
           WriteStringToNewFile(OriginText(origin, copy), copyFolder + kOriginFileName);
}

ProgramOrigin RecordedOrigin(const std::wstring& copyFolder)
{
    // A link may lead to a record made for this folder that lies elsewhere,
    // where anyone may have put it.
    const std::wstring record = copyFolder + kOriginFileName;
    if (IsLinkedName(record))
        return ProgramOrigin();
    const std::string text = ReadFileToString(record);
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    ProgramOrigin origin;
    FileIdentity madeFor;
    FileIdentity folder;
    // An unnamed volume tells only the index: the record stands for its folder
    // as far as the system can tell, so that a copy never takes itself for
    // an installation and makes another copy.
    if (second == std::string::npos || second + 1 == text.size() ||
        !ReadIdentityLine(text.substr(0, first), origin.identity) ||
        !ReadIdentityLine(text.substr(first + 1, second - first - 1), madeFor) || !IdentityOf(copyFolder, folder) ||
        !folder.Is(madeFor, Sameness::kPossible))
        return ProgramOrigin();
    origin.folder = Utf8ToWide(text.substr(second + 1));
    origin.known = !origin.folder.empty();
    return origin;
}

bool HoldsItsOriginRecord(const std::wstring& folder) { return RecordedOrigin(WithFinalBackslash(folder)).known; }
