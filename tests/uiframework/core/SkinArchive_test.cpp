/*
 * Exercises the skin archive reader through its C-style calls: OpenZipFile and OpenZipMemory give
 * a ZipHandle that ZipPtr closes, FindZipItem and GetZipItem look entries up, and
 * UnzipItemToMemory unpacks one into a caller buffer, returning More until the last piece. The
 * parameterised SkinZip suite runs each case against one password-protected fixture opened from
 * disk and from memory, so both openers must behave alike. The plain SkinArchive cases build
 * archives in memory with BuildZip, varying one header field at a time. They read the only entry
 * through OnlyEntry to check name cleaning, attribute mapping, timestamp blocks, header agreement
 * and password checks.
 */
#include "core/SkinArchive.h"

#include "EnumPrinters.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace CalUI;

namespace {

// skin.zip is made by the zip tool with this password (see make-skin-zip.sh).
const char kSkinPassword[] = "Cv!2024";

// Reads the whole fixture into a string; g_memoryCopy is filled from it before any case runs.
std::string SkinZipBytes() { return ScratchFolder::ReadFile(SourceTreePath(L"tests\\fixtures\\skin.zip")); }

std::string LongText()
{
    std::string text;
    char line[64];
    for (int i = 0; i < 2000; ++i) {
        snprintf(line, sizeof line, "line %05d of a long skin text\n", i);
        text += line;
    }
    return text;
}

// Joins the two 32-bit halves of a FILETIME into one 100-nanosecond count, so two times compare
// with a single EXPECT_EQ.
uint64_t Ticks(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }
// Turns Unix seconds into FILETIME ticks: ten million 100-ns ticks per second, plus the tick count
// at which Unix time zero falls. The ULL constant keeps the product in 64 bits, so it cannot
// overflow 32.
uint64_t UnixTicks(uint32_t seconds) { return seconds * 10000000ULL + 116444736000000000ULL; }

struct ZipCloser
{
    // Lets ZipPtr call CloseZip when it leaves scope, so an ASSERT that ends a case early still
    // closes the archive.
    void operator()(ZipHandle* zip) const { CloseZip(zip); }
};
using ZipPtr = std::unique_ptr<ZipHandle, ZipCloser>;

// The same archive opened from disk and from memory must behave alike.
struct ArchiveSource
{
    // Also becomes the suffix of each instance's test name.
    const char* label;
    // Opens the fixture with the given password; a null result is caught by each case's
    // ASSERT_TRUE before use.
    std::function<ZipHandle*(const char* password)> open;
};

// Parameterised fixture: each TEST_P runs once per ArchiveSource, and Open goes through whichever
// opener that run was given.
class SkinZip : public testing::TestWithParam<ArchiveSource>
{
protected:
    // Defaults to the fixture's password; passing another value or null opens the same archive for
    // the password cases.
    ZipPtr Open(const char* password = kSkinPassword) { return ZipPtr(GetParam().open(password)); }

    // Reads one entry whole, chunk bytes per call. On More the buffer is full and all of it is
    // appended; on Ok only the remainder, uncompressedSize minus what is already read, is
    // appended. For 62000 bytes in 1000-byte chunks that is 61 More results and a final Ok adding
    // the last 1000. mores is added to, never reset.
    std::string ReadAll(ZipHandle* zip, const wchar_t* name, unsigned int chunk, int* mores)
    {
        int index = -1;
        ZipEntry entry = {};
        // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns
        // std::string.
        EXPECT_EQ(ZipResult::Ok, FindZipItem(zip, name, true, &index, &entry));
        std::string out, buffer(chunk, '\0');
        for (;;) {
            ZipResult r = UnzipItemToMemory(zip, index, buffer.data(), chunk);
            // Any result other than Ok or More ends the read with what was gathered, so a failing
            // entry cannot loop forever.
            if (r != ZipResult::Ok && r != ZipResult::More) {
                ADD_FAILURE() << testing::PrintToString(r);
                return out;
            }
            size_t got = r == ZipResult::Ok ? entry.uncompressedSize - out.size() : chunk;
            out.append(buffer.data(), got);
            if (r == ZipResult::Ok)
                return out;
            ++*mores;
        }
    }
};

// Filled before any case runs and kept for the whole run, so the memory opener's buffer lives as
// long as any handle opened over it.
std::string g_memoryCopy = SkinZipBytes();

// The last argument names each instance by its label, so test names end in disk or memory.
INSTANTIATE_TEST_SUITE_P(
    FromDiskAndMemory, SkinZip,
    testing::Values(ArchiveSource{"disk",
                                  [](const char* pw) {
                                      return OpenZipFile(SourceTreePath(L"tests\\fixtures\\skin.zip").c_str(), pw);
                                  }},
                    ArchiveSource{"memory",
                                  [](const char* pw) {
                                      return OpenZipMemory(g_memoryCopy.data(), unsigned(g_memoryCopy.size()), pw);
                                  }}),
    [](const testing::TestParamInfo<ArchiveSource>& info) { return std::string(info.param.label); });

TEST_P(SkinZip, FindsEntriesWhateverTheSeparatorsAndCase)
{
    ZipPtr zip = Open();
    ASSERT_TRUE(zip);
    struct Lookup
    {
        const wchar_t* name;
        bool ignoreCase;
        ZipResult result;
        int index;
    };
    // Leading, doubled and back slashes all reach the same entry; case is folded only when
    // ignoreCase is set, so IMG/BK.PNG is found in one row and NotFound in the other.
    const Lookup lookups[] = {
        {L"img/bk.png", false, ZipResult::Ok, 1},        {L"/img\\bk.png", true, ZipResult::Ok, 1},
        {L"img\\bk.png", true, ZipResult::Ok, 1},        {L"IMG/BK.PNG", true, ZipResult::Ok, 1},
        {L"img//bk.png", true, ZipResult::Ok, 1},        {L"\\\\login.xml", false, ZipResult::Ok, 0},
        {L"IMG/BK.PNG", false, ZipResult::NotFound, -1}, {L"img/missing.png", true, ZipResult::NotFound, -1},
    };
    for (const Lookup& l : lookups) {
        // Starts at 99 so the check proves that a failed lookup writes -1 rather than leaving the
        // output alone.
        int index = 99;
        ZipEntry entry = {};
        EXPECT_EQ(l.result, FindZipItem(zip.get(), l.name, l.ignoreCase, &index, &entry)) << l.name;
        EXPECT_EQ(l.index, index) << l.name;
        EXPECT_EQ(l.index, entry.index) << l.name;
        if (l.result == ZipResult::Ok) {
            // Index 1 is img/bk.png and index 0 login.xml; the name reported is the stored one,
            // whatever spelling found it.
            EXPECT_STREQ(l.index ? L"img/bk.png" : L"login.xml", entry.name);
        }
    }
    ZipEntry count = {};
    // Index -1 asks about the archive itself: entry.index then carries the entry count, three
    // here, and the name is empty.
    EXPECT_EQ(ZipResult::Ok, GetZipItem(zip.get(), -1, &count));
    EXPECT_EQ(3, count.index);
    EXPECT_STREQ(L"", count.name);
}

TEST_P(SkinZip, UnpacksEncryptedEntriesWholeAndInPieces)
{
    ZipPtr zip = Open();
    ASSERT_TRUE(zip);
    int mores = 0;
    std::string xml = ReadAll(zip.get(), L"login.xml", 256, &mores);
    EXPECT_EQ(0, mores) << "a buffer of exactly the entry's size takes it whole";
    EXPECT_EQ(0u, xml.find("<?xml")) << xml;
    EXPECT_NE(std::string::npos, xml.find("name=\"msg_lab\""));

    // mores is still 0 here, so afterwards it counts only long.txt's pieces.
    std::string text = ReadAll(zip.get(), L"img/long.txt", 1000, &mores);
    EXPECT_EQ(61, mores) << "62000 bytes in 1000-byte pieces: 61 full buffers, then the last one ends it";
    EXPECT_EQ(LongText(), text);
}

TEST_P(SkinZip, ReportsEntryDetailsFromTheLocalTimestampBlock)
{
    ZipPtr zip = Open();
    ASSERT_TRUE(zip);
    ZipEntry entry = {};
    // A null index pointer is accepted when only the entry's details are wanted.
    ASSERT_EQ(ZipResult::Ok, FindZipItem(zip.get(), L"img/long.txt", true, nullptr, &entry));
    EXPECT_EQ(62000u, entry.uncompressedSize);
    EXPECT_LT(entry.compressedSize, entry.uncompressedSize);
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_ARCHIVE), entry.attributes) << "a Unix file with its owner's write bit";
    // The zip tool writes modification and access time; creation keeps the DOS time.
    const uint32_t written = 1614834368;  // 2021-03-04 05:06:08 UTC
    EXPECT_EQ(UnixTicks(written), Ticks(entry.writeTime));
    EXPECT_EQ(UnixTicks(written), Ticks(entry.accessTime));
    FILETIME local = {};
    SYSTEMTIME st = {};
    // The creation time comes from the DOS date and time, which hold wall-clock fields; turning it
    // back into local time recovers them, so year, hour and second match the modification time's
    // UTC fields. Eight seconds is even, so the DOS format's two-second steps lose nothing.
    FileTimeToLocalFileTime(&entry.creationTime, &local);
    FileTimeToSystemTime(&local, &st);
    EXPECT_EQ(2021, st.wYear);
    EXPECT_EQ(5, st.wHour);
    EXPECT_EQ(8, st.wSecond);
}

TEST_P(SkinZip, ResultCodes)
{
    // Three handles on one archive: the fixture's password, a wrong one and none. Opening succeeds
    // for each, so the password is first checked when an encrypted entry is unpacked.
    ZipPtr right = Open(), wrong = Open("wrong"), none = Open(nullptr);
    ASSERT_TRUE(right && wrong && none);
    // 300 bytes: enough for entry 0, which comes back Ok, but not for entry 2, which gives More.
    char buffer[300];
    struct Case
    {
        const char* what;
        std::function<ZipResult()> call;
        ZipResult expected;
    };
    // A block laid out like a handle that was never opened for reading; the calls that take it
    // must answer NotReader and not treat it as an archive.
    struct
    {
        uint32_t kind;
        void* archive;
    } notAReader = {2, nullptr};
    auto* foreign = reinterpret_cast<ZipHandle*>(&notAReader);
    // Indices 0 to 2 exist, so 3 is past the end for both unzip and item lookup, while -1 is the
    // count query and -2 is the first index below it.
    const Case cases[] = {
        {"right password", [&] { return UnzipItemToMemory(right.get(), 0, buffer, sizeof buffer); }, ZipResult::Ok},
        {"wrong password", [&] { return UnzipItemToMemory(wrong.get(), 0, buffer, sizeof buffer); },
         ZipResult::BadPassword},
        {"no password", [&] { return UnzipItemToMemory(none.get(), 0, buffer, sizeof buffer); },
         ZipResult::BadPassword},
        {"small buffer", [&] { return UnzipItemToMemory(right.get(), 2, buffer, sizeof buffer); }, ZipResult::More},
        {"index past the end", [&] { return UnzipItemToMemory(right.get(), 3, buffer, sizeof buffer); },
         ZipResult::BadArgument},
        {"item past the end",
         [&] {
             ZipEntry e;
             return GetZipItem(right.get(), 3, &e);
         },
         ZipResult::BadArgument},
        {"item below -1",
         [&] {
             ZipEntry e;
             return GetZipItem(right.get(), -2, &e);
         },
         ZipResult::BadArgument},
        {"null find", [&] { return FindZipItem(nullptr, L"login.xml", true, nullptr, nullptr); },
         ZipResult::BadArgument},
        {"null item",
         [&] {
             ZipEntry e;
             return GetZipItem(nullptr, 0, &e);
         },
         ZipResult::BadArgument},
        {"null unzip", [&] { return UnzipItemToMemory(nullptr, 0, buffer, 1); }, ZipResult::BadArgument},
        {"null close", [&] { return CloseZip(nullptr); }, ZipResult::BadArgument},
        {"foreign find", [&] { return FindZipItem(foreign, L"login.xml", true, nullptr, nullptr); },
         ZipResult::NotReader},
        {"foreign unzip", [&] { return UnzipItemToMemory(foreign, 0, buffer, 1); }, ZipResult::NotReader},
        {"foreign close", [&] { return CloseZip(foreign); }, ZipResult::NotReader},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.call()) << c.what;
    // The archive stays usable after a wrong password.
    EXPECT_EQ(ZipResult::BadPassword, UnzipItemToMemory(wrong.get(), 1, buffer, sizeof buffer));
    // A lookup needs no password, so it still succeeds on the handle opened with the wrong one.
    EXPECT_EQ(ZipResult::Ok, FindZipItem(wrong.get(), L"login.xml", true, nullptr, nullptr));
}

TEST(SkinArchive, OpeningSomethingThatIsNoArchiveGivesNoHandle)
{
    const std::string notZip = "PK\x03\x04 this is not a zip archive at all";
    // Each failure here shows as a null handle, not an error code: bytes that are no archive, an
    // empty buffer and a path that does not exist.
    EXPECT_EQ(nullptr, OpenZipMemory(notZip.data(), unsigned(notZip.size()), nullptr));
    EXPECT_EQ(nullptr, OpenZipMemory("", 0, nullptr));
    EXPECT_EQ(nullptr, OpenZipFile(L"Z:\\no\\such\\skin.zip", nullptr));
    // A directory that claims to lie beyond its own end record.
    std::string zip = BuildZip({{.name = "a.txt", .data = "abc"}});
    zip[zip.size() - 6] = char(0x70);
    EXPECT_EQ(nullptr, OpenZipMemory(zip.data(), unsigned(zip.size()), nullptr));
}

// Opens the bytes from memory without a password, checks that GetZipItem on entry 0 gives expected
// and returns that entry, still zeroed if the call failed. The handle is closed before the caller
// sees the entry.
ZipEntry OnlyEntry(const std::string& zip, ZipResult expected = ZipResult::Ok)
{
    ZipPtr handle(OpenZipMemory(zip.data(), unsigned(zip.size()), nullptr));
    ZipEntry entry = {};
    EXPECT_TRUE(handle);
    EXPECT_EQ(expected, GetZipItem(handle.get(), 0, &entry));
    return entry;
}

TEST(SkinArchive, EntryNamesCannotClimbOutOfTheirFolder)
{
    // Drive prefixes and leading separators are dropped, and a .. removes the folder before it or,
    // with none, itself; "d/..\e/c.txt" becomes "e/c.txt". Separators that remain are kept as
    // stored, backslashes included.
    const std::pair<const char*, const wchar_t*> names[] = {
        {"C:\\..\\x/../a.txt", L"a.txt"},  {"/abs/b.txt", L"abs/b.txt"},    {"d/..\\e/c.txt", L"e/c.txt"},
        {"\\\\srv\\f.txt", L"srv\\f.txt"}, {"img\\bk.png", L"img\\bk.png"},
    };
    for (auto [stored, shown] : names)
        EXPECT_STREQ(shown, OnlyEntry(BuildZip({{.name = stored, .data = "x"}})).name);
}

TEST(SkinArchive, AttributesFollowTheHostSystem)
{
    struct Case
    {
        uint16_t versionMadeBy;
        uint32_t external;
        DWORD attributes;
    };
    // The high byte of versionMadeBy names the host. For the first two rows the low bits of
    // external are Windows flags as they stand: 0x23 is READONLY 0x01, HIDDEN 0x02 and ARCHIVE
    // 0x20, and 0x14 is SYSTEM 0x04 and DIRECTORY 0x10. For 0x03 the mode in the upper 16 bits is
    // read, and a mode without its owner's write bit gives READONLY.
    const Case cases[] = {
        {0x0014, 0x23, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {0x0B14, 0x14, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY},
        {0x0314, 0x41ED0010, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE},  // rwx dir
        {0x0314, 0x81240000, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},   // r--r--r--
    };
    for (const Case& c : cases) {
        ZipWriterEntry e{.name = "f", .data = "x", .versionMadeBy = c.versionMadeBy, .externalAttributes = c.external};
        // std::hex prints the failing versionMadeBy in the form the table uses.
        EXPECT_EQ(c.attributes, OnlyEntry(BuildZip({e})).attributes) << std::hex << c.versionMadeBy;
    }
}

TEST(SkinArchive, ExtendedTimestampsAreReadOnlyInsideTheirBlock)
{
    // Three distinct times, so each field shows which slot of the block it was read from.
    const uint32_t t1 = 1600000000, t2 = 1500000000, t3 = 1400000000;
    ZipWriterEntry dosOnly{.name = "f", .data = "x"};
    // The time an entry gets from its DOS fields alone; every time that a UT block does not set
    // must equal it.
    const uint64_t dos = Ticks(OnlyEntry(BuildZip({dosOnly})).writeTime);
    struct Case
    {
        const char* what;
        std::string extra;
        uint64_t write, access, creation;
    };
    // The first byte of a UT block flags the times that follow, four bytes each, in the order
    // modification, access, creation; only flagged times are read, so 0x03 gives two. A time is
    // read only while it lies inside both the block's declared length and the extra field, so a
    // neighbouring block's bytes never count as times.
    const Case cases[] = {
        {"modification only", ExtraBlock("UT", "\x01" + Le32Bytes(t1)), UnixTicks(t1), dos, dos},
        {"all three", ExtraBlock("UT", "\x07" + Le32Bytes(t1) + Le32Bytes(t2) + Le32Bytes(t3)), UnixTicks(t1),
         UnixTicks(t2), UnixTicks(t3)},
        {"after another block", ExtraBlock("ux", "abcd") + ExtraBlock("UT", "\x03" + Le32Bytes(t1) + Le32Bytes(t2)),
         UnixTicks(t1), UnixTicks(t2), dos},
        // The block claims three times but holds one; what follows it is no time.
        {"block shorter than its flags",
         "UT" + Le16Bytes(5) + "\x07" + Le32Bytes(t1) + ExtraBlock("zz", Le32Bytes(t2) + Le32Bytes(t3)), UnixTicks(t1),
         dos, dos},
        {"block longer than the field", "UT" + Le16Bytes(13) + "\x07" + Le32Bytes(t1) + "\x01\x02", UnixTicks(t1), dos,
         dos},
        {"flag byte outside the field", "UT" + Le16Bytes(9), dos, dos, dos},
        {"empty block", ExtraBlock("UT", "") + ExtraBlock("zz", "\x01" + Le32Bytes(t1)), dos, dos, dos},
    };
    for (const Case& c : cases) {
        // The bytes go into the local header's extra field, where these times are read from.
        ZipWriterEntry e{.name = "f", .data = "x", .localExtra = c.extra};
        ZipEntry entry = OnlyEntry(BuildZip({e}));
        EXPECT_EQ(c.write, Ticks(entry.writeTime)) << c.what;
        EXPECT_EQ(c.access, Ticks(entry.accessTime)) << c.what;
        EXPECT_EQ(c.creation, Ticks(entry.creationTime)) << c.what;
    }
}

TEST(SkinArchive, LocalHeadersThatDisagreeAreRejected)
{
    // The local header names a different compression method from the directory; GetZipItem reports
    // Corrupt while the open itself still succeeds, as OnlyEntry expects a handle.
    ZipWriterEntry method{.name = "f", .data = "x", .localMethodOverride = 8};
    OnlyEntry(BuildZip({method}), ZipResult::Corrupt);
    // A local extra-field length of 0xFFFF is reported by GetZipItem as BadExtraField.
    ZipWriterEntry extra{.name = "f", .data = "x", .localExtraLengthOverride = 0xFFFF};
    OnlyEntry(BuildZip({extra}), ZipResult::BadExtraField);
}

// Archives as other programs write them read like any other: one behind a
// program's leading bytes and one with ZIP64 sizes and local-header offsets
// (see make-peer-zips.sh), from disk and from memory.
TEST(SkinArchive, ArchivesAfterLeadingBytesAndZip64OnesAreRead)
{
    // 200 lines of 31 bytes, 6200 in all, in the same line format as LongText.
    std::string longText;
    char line[64];
    for (int i = 0; i < 200; ++i) {
        snprintf(line, sizeof line, "line %05d of a long skin text\n", i);
        longText += line;
    }
    const std::pair<const wchar_t*, std::string> contents[] = {{L"login.xml", "<Window size=\"1,1\" />"},
                                                               {L"img\\long.txt", longText}};
    for (const wchar_t* fixture : {L"stub-skin.zip", L"zip64-skin.zip"}) {
        const std::wstring path = SourceTreePath(std::wstring(L"tests\\fixtures\\") + fixture);
        const std::string bytes = ScratchFolder::ReadFile(path);
        // Each fixture is opened both ways, so skipping leading bytes and reading ZIP64 values
        // must work on both paths.
        for (bool fromDisk : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(fixture)) + (fromDisk ? " from disk" : " from memory"));
            ZipPtr zip(fromDisk ? OpenZipFile(path.c_str(), nullptr)
                                : OpenZipMemory(bytes.data(), unsigned(bytes.size()), nullptr));
            ASSERT_TRUE(zip);
            for (const auto& [name, content] : contents) {
                int index = -1;
                ZipEntry entry = {};
                ASSERT_EQ(ZipResult::Ok, FindZipItem(zip.get(), name, true, &index, &entry)) << name;
                EXPECT_EQ(content.size(), entry.uncompressedSize) << name;
                // A buffer of exactly the entry's size, so a single call must return Ok rather
                // than More.
                std::string read(content.size(), '\0');
                EXPECT_EQ(ZipResult::Ok, UnzipItemToMemory(zip.get(), index, read.data(), unsigned(read.size())));
                EXPECT_EQ(content, read) << name;
            }
        }
    }
}

TEST(SkinArchive, PasswordCheckUsesTheCrcWithoutADataDescriptor)
{
    // Entry 0 is stored without encryption, entry 1 is deflated and encrypted with "pw"; each
    // password is tried on both.
    std::vector<ZipWriterEntry> entries = {
        {.name = "plain.txt", .data = "open text"},
        {.name = "secret.txt", .data = std::string(500, 's'), .deflate = true, .password = "pw"},
    };
    std::string bytes = BuildZip(entries);
    for (const char* password : {"pw", "px", static_cast<const char*>(nullptr)}) {
        // Zeroed so the 9 bytes of "open text" are followed by a terminator for EXPECT_STREQ.
        char buffer[600] = {};
        ZipPtr zip(OpenZipMemory(bytes.data(), unsigned(bytes.size()), password));
        ASSERT_TRUE(zip);
        EXPECT_EQ(ZipResult::Ok, UnzipItemToMemory(zip.get(), 0, buffer, sizeof buffer))
            << "unencrypted entries ignore it";
        EXPECT_STREQ("open text", buffer);
        // Only "pw" decrypts entry 1; a wrong password and none both give BadPassword.
        bool right = password && std::string(password) == "pw";
        EXPECT_EQ(right ? ZipResult::Ok : ZipResult::BadPassword,
                  UnzipItemToMemory(zip.get(), 1, buffer, sizeof buffer));
        if (right) {
            EXPECT_EQ(std::string(500, 's'), std::string(buffer, 500));
        }
    }
}

}  // namespace
