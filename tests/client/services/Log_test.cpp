// The log writer on real files: byte-order mark, entry layout, the size cap,
// the cut of formatted text and writers on several threads.
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "services/WriteLogFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The UTF-16 little-endian byte-order mark as two raw bytes; every check expects it at offset 0
// and nowhere after.
const std::string kBom = "\xFF\xFE";
// The tests expect the writer to keep a file of exactly this size (1 MiB) and to delete one that
// is a single byte larger.
constexpr unsigned long kCapBytes = 1024 * 1024;

// One parsed log line; the time stays as text so it can be compared as a string with
// LocalTimeText.
struct Entry
{
    std::wstring time, source, text;
    int line = 0;
};

// Builds the same zero-padded layout as an entry's time, so plain string comparison of the two
// follows their order in time.
std::wstring LocalTimeText()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[32];
    // The count of 31 leaves room for a terminator; when the output fills that room nothing is
    // stored there, so the next step sets it.
    _snwprintf(text, 31, L"%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
               now.wSecond);
    text[31] = 0;
    return text;
}

// "[yyyy-mm-dd hh:mm:ss][source line]text", every number of the time with
// its fixed count of digits.
bool ParseEntry(const std::wstring& piece, Entry& entry)
{
    // A 'd' marks a position that must hold a digit; every other character must match literally.
    // The shape has 19 characters.
    static const std::wstring timeShape = L"dddd-dd-dd dd:dd:dd";
    // The shortest acceptable piece is 2 + 19 + 2 = 23 characters: '[' at 0, the time at 1 to 19,
    // "][" at 20 and 21, and at least one character after that.
    if (piece.size() < 2 + timeShape.size() + 2 || piece[0] != L'[' || piece.compare(20, 2, L"][") != 0)
        return false;
    entry.time = piece.substr(1, timeShape.size());
    for (size_t i = 0; i < timeShape.size(); ++i)
        if (timeShape[i] == L'd' ? !iswdigit(entry.time[i]) : entry.time[i] != timeShape[i])
            return false;
    // The first ']' from index 22 closes the source bracket, and the last space before it splits
    // source from line number, so a source may itself hold spaces. The check space < 22 rejects a
    // space found back in the time (the one at index 11), and space + 1 == close rejects an empty
    // line number.
    size_t close = piece.find(L']', 22);
    size_t space = piece.rfind(L' ', close);
    if (close == std::wstring::npos || space == std::wstring::npos || space < 22 || space + 1 == close)
        return false;
    // The line number may hold digits only, with no sign.
    for (size_t i = space + 1; i < close; ++i)
        if (!iswdigit(piece[i]))
            return false;
    entry.source = piece.substr(22, space - 22);
    entry.line = std::stoi(piece.substr(space + 1, close - space - 1));
    // The text runs to the end of the piece; Entries splits only on "\r\n", so a lone "\n" inside
    // the text survives.
    entry.text = piece.substr(close + 1);
    return true;
}

class LogTest : public testing::Test
{
protected:
    // Each test starts with the fixture's writer already pointed at log.txt in its own scratch
    // folder.
    void SetUp() override { m_log.SetLogPath(m_path, 1024); }

    // Raw bytes, for checks on the byte-order mark and on byte counts.
    std::string Raw() const { return ScratchFolder::ReadFile(m_path); }

    // The file's entries; the file must start with exactly one byte-order mark.
    std::vector<Entry> Entries() const
    {
        // Decoding: the 2-byte mark is dropped and the rest is read as UTF-16 code units, which
        // needs an even byte count.
        std::string raw = Raw();
        EXPECT_EQ(kBom, raw.substr(0, 2));
        EXPECT_EQ(0u, raw.size() % 2);
        std::wstring text(raw.size() / 2 - 1, L'\0');
        memcpy(text.data(), raw.data() + 2, text.size() * 2);
        // If the last entry lacks its "\r\n", a write was cut short.
        EXPECT_EQ(L"\r\n", text.substr(text.size() < 2 ? 0 : text.size() - 2)) << "the last entry is complete";

        std::vector<Entry> entries;
        // Splits on "\r\n"; any text after the last separator is not parsed.
        for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
            Entry entry;
            if (ParseEntry(text.substr(start, end - start), entry))
                entries.push_back(entry);
            else
                ADD_FAILURE() << "torn or malformed entry: " << testing::PrintToString(text.substr(start, 60));
        }
        return entries;
    }

    // Makes the log exactly this size: a byte-order mark and filler.
    void FillLog(unsigned long size) { m_folder.WriteFile(L"log.txt", kBom + std::string(size - 2, 'x')); }

    ScratchFolder m_folder;
    // This initializer relies on m_folder being declared, and so constructed, first.
    std::wstring m_path = m_folder.File(L"log.txt");
    CWriteLogFile m_log;
};

TEST_F(LogTest, EntriesCarryTimeSourceAndLineAfterOneByteOrderMark)
{
    // The two times bracket both writes; each entry's time must fall between them at one-second
    // resolution.
    std::wstring before = LocalTimeText();
    m_log.WriteLog(L"C:\\src\\ThreadFunc.cpp", 7, L"第一行\n第二行");
    m_log.WriteLogFormat(L"Data.cpp", 1234, L"当前版本：%s", L"200");
    std::wstring after = LocalTimeText();

    std::vector<Entry> entries = Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(L"C:\\src\\ThreadFunc.cpp", entries[0].source);
    EXPECT_EQ(7, entries[0].line);
    EXPECT_EQ(L"第一行\n第二行", entries[0].text) << "a line break inside the text stays as it is";
    EXPECT_EQ(L"Data.cpp", entries[1].source);
    EXPECT_EQ(1234, entries[1].line);
    EXPECT_EQ(L"当前版本：200", entries[1].text);
    for (const Entry& entry : entries) {
        EXPECT_LE(before, entry.time);
        EXPECT_GE(after, entry.time);
    }
    // A second mark would appear if the second write had started the file over.
    EXPECT_EQ(std::string::npos, Raw().find(kBom, 2)) << "a second byte-order mark";
}

TEST_F(LogTest, MacrosNameTheCallingSourceFileAndLine)
{
    // The macros write through the global g_logFile, so it is pointed at this test's file; the
    // fixture's m_log stays unused here.
    g_logFile.SetLogPath(m_path, 1024);
    WRITE_LOG(L"plain");
    // __LINE__ - 1 is the line of the macro call just above.
    const int plainLine = __LINE__ - 1;
    WRITE_LOG_FORMAT(L"%d items", 3);
    const int formatLine = __LINE__ - 1;

    std::vector<Entry> entries = Entries();
    ASSERT_EQ(2u, entries.size());
    // Putting L"" in front of __FILE__ makes this file's path a wide literal, which is what the
    // macro is expected to record.
    EXPECT_EQ(L"" __FILE__, entries[0].source);
    EXPECT_EQ(plainLine, entries[0].line);
    EXPECT_EQ(L"" __FILE__, entries[1].source);
    EXPECT_EQ(formatLine, entries[1].line);
    EXPECT_EQ(L"3 items", entries[1].text);
}

TEST_F(LogTest, FormattingTakesWideStringsAndCutsAtTheBufferSize)
{
    // The expected results show formatted text is cut to 10239 characters: "longer" loses its
    // "bcd", and two 30000-character arguments yield 10239 'z'.
    const std::wstring fits(10239, L'a');
    const std::wstring longer = fits + L"bcd";
    const std::wstring huge(30000, L'z');
    // In the wide printf family, %s takes a wide string and %S a narrow one.
    m_log.WriteLogFormat(L"f", 1, L"%s|%S|%d|%u", L"宽字符", "bytes", -5, 7u);
    m_log.WriteLogFormat(L"f", 2, L"%s", fits.c_str());
    m_log.WriteLogFormat(L"f", 3, L"%s", longer.c_str());
    m_log.WriteLogFormat(L"f", 4, L"%s%s", huge.c_str(), huge.c_str());
    m_log.WriteLog(L"f", 5, huge.c_str());

    std::vector<Entry> entries = Entries();
    ASSERT_EQ(5u, entries.size());
    EXPECT_EQ(L"宽字符|bytes|-5|7", entries[0].text);
    EXPECT_EQ(fits, entries[1].text);
    EXPECT_EQ(fits, entries[2].text);
    EXPECT_EQ(std::wstring(10239, L'z'), entries[3].text);
    EXPECT_EQ(huge, entries[4].text) << "unformatted text is written whole";
}

TEST_F(LogTest, ALogOverTheCapIsDeletedBeforeTheNextEntry)
{
    // At exactly the cap the old content stays, so the file grows past its size; one byte over,
    // the file is deleted and restarted, so it ends up smaller.
    const std::pair<unsigned long, bool> cases[] = {{kCapBytes, true}, {kCapBytes + 1, false}};
    for (const auto& [size, kept] : cases) {
        FillLog(size);
        m_log.WriteLog(L"f", 1, L"next");
        std::string raw = Raw();
        SCOPED_TRACE(size);
        EXPECT_EQ(kept, raw.size() > size);
        EXPECT_EQ(kBom, raw.substr(0, 2));
        EXPECT_EQ(std::string::npos, raw.find(kBom, 2));
        // The last 12 bytes are "next\r\n" in UTF-16LE: 6 code units of 2 bytes each.
        EXPECT_EQ(std::string("n\0e\0x\0t\0\r\0\n\0", 12), raw.substr(raw.size() - 12))
            << "the entry is written either way";
    }
}

TEST_F(LogTest, SettingThePathDeletesAnEmptyOrOversizedLog)
{
    // The check happens when the path is set, before any write: an empty file and an oversized
    // file are deleted, and a 100-byte file stays.
    const std::pair<unsigned long, bool> cases[] = {{0, false}, {100, true}, {kCapBytes + 1, false}};
    for (const auto& [size, kept] : cases) {
        if (size == 0)
            m_folder.WriteFile(L"log.txt", "");
        else
            FillLog(size);
        // A fresh writer for each case, so it is SetLogPath alone that acts on the file.
        CWriteLogFile log;
        log.SetLogPath(m_path, 1024);
        EXPECT_EQ(kept, GetFileAttributesW(m_path.c_str()) != INVALID_FILE_ATTRIBUTES) << size;
    }
}

TEST_F(LogTest, AnUnwritablePathLosesTheEntryQuietly)
{
    // The folder "missing" is never created, so the file can't be opened; the test checks only
    // that nothing is created and the calls return.
    std::wstring path = m_folder.File(L"missing\\log.txt");
    CWriteLogFile log;
    log.SetLogPath(path, 1024);
    log.WriteLog(L"f", 1, L"lost");
    log.WriteLogFormat(L"f", 2, L"%s", L"lost");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

// A log name that is a link leads to a file of someone else's: the writer
// neither deletes it (an empty or oversized target) nor writes into it,
// whether the link was there when the path was set or came later, and
// leaves the link itself in place.
TEST_F(LogTest, ALogNameThatIsALinkIsNeitherDeletedNorWrittenThrough)
{
    // The targets live in a separate scratch folder, so each link in m_folder points outside the
    // log's folder.
    ScratchFolder elsewhere;
    const std::string oversized(kCapBytes + 10, 'u');
    const struct
    {
        const char* what;
        std::string content;
        bool linkedAfterSetting;
    } cases[] = {
        {"an empty file", "", false},
        {"an oversized file", oversized, false},
        {"notes", "my notes", false},
        {"notes linked once the path was set", "my notes", true},
    };
    // Each case gets its own name, so an earlier link cannot stand in the way of a later one.
    int linkNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name = L"log" + std::to_wstring(++linkNumber) + L".txt";
        const std::wstring target = elsewhere.WriteFile(name, c.content);
        const std::wstring link = m_folder.File(name);
        CWriteLogFile log;
        // The last case sets the path before the link exists; the others create the link first, so
        // any cleanup done at SetLogPath meets the link.
        if (c.linkedAfterSetting)
            log.SetLogPath(link, 1024);
        ASSERT_TRUE(m_folder.LinkOnHost(name, HostPathOf(target)));
        if (!c.linkedAfterSetting)
            log.SetLogPath(link, 1024);
        EXPECT_TRUE(EntryExists(target));
        log.WriteLog(L"f", 1, L"entry");
        log.WriteLogFormat(L"f", 2, L"%s", L"entry");
        // Both writes must leave the target byte for byte as it was.
        EXPECT_EQ(ScratchFolder::ReadFile(target), c.content);
        EXPECT_TRUE(EntryExists(link)) << "the link stays";
    }
}

TEST_F(LogTest, EntriesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kEntriesPerThread = 200;
    m_log.SetLogPath(m_path, 64 * 1024);  // room for everything: nothing is deleted midway
    // The writers start together. Not on a std::latch: this compiler's
    // library waits on one without looking again under its lock, so a
    // wake-up can be lost and the test hang.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, start);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes a filler of its own letter and length (1500 + 100·t), so an entry cut
        // into by another thread fails the filler check.
        writers.emplace_back([this, t, start] {
            WaitForSingleObject(start, INFINITE);
            const std::wstring filler(1500 + 100 * t, static_cast<wchar_t>(L'A' + t));
            for (int i = 0; i < kEntriesPerThread; ++i) {
                std::wstring text = std::to_wstring(t) + L"#" + std::to_wstring(i) + L":" + filler;
                // Odd entries use WriteLog and even ones WriteLogFormat, so both paths race
                // against each other.
                if (i % 2)
                    m_log.WriteLog(L"worker.cpp", t, text.c_str());
                else
                    m_log.WriteLogFormat(L"worker.cpp", t, L"%s", text.c_str());
            }
        });
    }
    // The event is manual-reset, so setting it once releases every waiting writer and it stays
    // set.
    SetEvent(start);
    for (std::thread& writer : writers)
        writer.join();
    CloseHandle(start);

    // Pairs of (thread, index) already seen; a repeat means an entry was written twice.
    std::set<std::pair<int, int>> seen;
    for (const Entry& entry : Entries()) {
        size_t hash = entry.text.find(L'#'), colon = entry.text.find(L':');
        ASSERT_NE(std::wstring::npos, colon);
        int t = std::stoi(entry.text.substr(0, hash));
        int i = std::stoi(entry.text.substr(hash + 1, colon - hash - 1));
        // The line argument was t, so it must match the thread number inside the text.
        EXPECT_EQ(t, entry.line);
        EXPECT_EQ(std::wstring(1500 + 100 * t, static_cast<wchar_t>(L'A' + t)), entry.text.substr(colon + 1));
        EXPECT_TRUE(seen.insert({t, i}).second) << "entry " << t << "#" << i << " twice";
    }
    // 8 threads × 200 entries = 1600 distinct entries, none lost.
    EXPECT_EQ(static_cast<size_t>(kThreads * kEntriesPerThread), seen.size());
}

}  // namespace
