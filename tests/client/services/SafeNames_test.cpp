// Names and paths compared and joined the way the file system takes them.
#include "services/SafeNames.h"
#include "ScratchFolder.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The listed name is joined to the folder with "/" turned to "\", "." and ".." resolved and a
// trailing separator dropped. Anything absolute, drive-relative, rooted, UNC or "\\?\" prefixed,
// wildcarded, naming a stream, climbing out, or naming the folder itself gives "".
TEST(SafeNamesTest, OnlyNamesStrictlyBelowTheFolderResolve)
{
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"Calverin\\");
    struct Case
    {
        const wchar_t* name;
        const wchar_t* resolved;  // relative to the folder; null: refused
    };
    const Case cases[] = {
        {L"calverinapp.exe", L"calverinapp.exe"},
        {L"res/skin/a.png", L"res\\skin\\a.png"},
        {L"res\\..\\log.txt", L"log.txt"},
        {L"res\\.\\skin\\", L"res\\skin"},
        {L"..\\outside.txt", nullptr},
        {L"sub\\..\\..\\outside2.txt", nullptr},
        {L"C:\\windows\\win.ini", nullptr},
        {L"C:win.ini", nullptr},
        {L"\\rooted.txt", nullptr},
        {L"/rooted.txt", nullptr},
        {L"\\\\?\\C:\\windows\\win.ini", nullptr},
        {L"\\\\server\\share\\file", nullptr},
        {L"*.dll", nullptr},
        {L"file?.txt", nullptr},
        {L".", nullptr},
        {L"res\\..", nullptr},
        {L"file.txt:stream", nullptr},
        {L"...", nullptr},
        {L".. \\outside.txt", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        // The folder ends in a backslash, so folder plus the relative result is the full path; a
        // null result expects "".
        const std::wstring expected = c.resolved ? folder + c.resolved : L"";
        EXPECT_EQ(ResolveListedName(folder, c.name), expected);
    }
}

// Device names match in any case, with an extension or a trailing space before the dot, and with 0
// to 9 or superscript 1, 2 or 3 after COM and LPT. COM10, COMA, a bare LPT and names that only
// start or end alike are not devices. IsSafeFileName must be the exact opposite for each of these
// names.
TEST(SafeNamesTest, NamesThatWindowsOpensAsDevicesAreKnown)
{
    struct Case
    {
        const wchar_t* name;
        bool device;
    };
    const Case cases[] = {
        {L"CON", true},           {L"nul.png", true},      {L"COM1 .txt", true},
        {L"lpt9", true},          {L"conin$", true},       {L"COM\u00B9", true},
        {L"com\u00B2.zip", true}, {L"LPT\u00B3", true},    {L"lpt\u00B9 .log", true},
        {L"COM0", true},          {L"LPT0.txt", true},     {L"COM10", false},
        {L"COM\u2074", false},  // only the superscripts of Latin-1 are devices
        {L"COMA", false},         {L"LPT", false},         {L"console.log", false},
        {L"nullable.txt", false}, {L"readme.com1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        EXPECT_EQ(IsDeviceName(c.name), c.device);
        EXPECT_EQ(IsSafeFileName(c.name), !c.device);
    }
}

}  // namespace
