/*
 * Runs the fuzz loop in one of two roles chosen by the command line. The parent parses options
 * and, for each reader, starts children of its own executable over ranges of input indexes. A
 * child rebuilds the readers and runs each index in turn, writing the index to a pipe before
 * running it, so the last index the parent read names the input that crashed or hung. Every input
 * is rebuilt from the seed, reader index and input index alone, so parent, child and KeepFinding
 * all agree on its bytes without passing them. After a finding, the parent starts a new child at
 * the next index.
 */
#include "MutationLoop.h"

#include "ScratchFolder.h"
#include "TestPaths.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// A child returns this after finishing its range or stopping at its deadline; RunChild treats any
// other exit code as a finding at the last index the child reported.
constexpr DWORD kChildDone = 0;
constexpr DWORD kInputTimeoutMs = 30000;
// A silent child is terminated with this code, and RunChild also stores it as the exit code, so
// Parent can print the finding as a hang.
constexpr DWORD kHangExitCode = 0xDEAD0001;
// ReportFinding ends the process with this code; the parent handles it like any crash code.
constexpr DWORD kFindingExitCode = 0xF0F0F0F0;
// How long each wait on the child lasts between drains of the pipe.
constexpr DWORD kPollMs = 50;
// Written by a child in place of an index when its time is up.
constexpr int kTimeIsUp = -2;

// The defaults apply when an option is absent; seconds 0 means no deadline.
struct Options
{
    // The number of mutated inputs per reader, counted in addition to its fixtures.
    int iterations = 10000;
    // Each reader's mutations stop after this long, its fixtures never.
    int seconds = 0;
    // The seed feeds every input's generator and appears in each finding's file name.
    unsigned seed = 1;
    // The folder for failing inputs; when empty, no findings are written.
    std::wstring findings;
    // When nonempty, only the reader with exactly this name runs.
    std::string only;
};

// The fixture folder's files, in name order: every run replays them first.
std::vector<std::string> FixtureInputs(const std::string& reader)
{
    // The reader name is widened one char per wchar_t, with no decoding of its bytes.
    const std::wstring folder = SourceTreePath(L"tests\\fixtures\\fuzz\\" + std::wstring(reader.begin(), reader.end()));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A missing folder yields no fixtures rather than an error.
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Subfolders, including the "." and ".." entries, are skipped.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Sorting fixes the order of the fixtures, and so fixes each fixture's input index from one
    // run to the next.
    std::sort(names.begin(), names.end());
    std::vector<std::string> inputs;
    for (const std::wstring& name : names)
        inputs.push_back(ScratchFolder::ReadFile(folder + L"\\" + name));
    return inputs;
}

// Applies 1 to 8 random edits to a copy of seed, drawing every choice from random, so the same
// generator state gives the same bytes. An empty seed is first replaced by 1 to 8 copies of one
// random byte. Each edit picks an offset and then either flips a bit, sets a random byte,
// overwrites up to four bytes with a table value, inserts 1 to 16 copies of a byte, erases up to
// 16 bytes, or inserts a copy of up to 32 bytes taken from elsewhere in the string.
std::string Mutate(const std::string& seed, std::mt19937& random)
{
    static const uint32_t interesting[] = {0,          1,          0x7F,       0x80,       0xFF,   0xFFFF,
                                           0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x04000001, 0x10000};
    std::string s = seed;
    if (s.empty())
        s.assign(1 + random() % 8, char(random()));
    int mutations = 1 + int(random() % 8);
    // Erasures can empty the string, which ends the edits because the offset needs a nonempty
    // size.
    for (int m = 0; m < mutations && !s.empty(); ++m) {
        size_t at = random() % s.size();
        switch (random() % 6) {
        case 0:
            s[at] = char(s[at] ^ (1 << (random() % 8)));
            break;
        case 1:
            s[at] = char(random());
            break;
        case 2: {
            uint32_t v = interesting[random() % std::size(interesting)];
            // Writing stops at the end of the string. The shift is drawn again for each byte, so
            // one value can mix byte orders: for i = 0 the shift is either 24, giving the high
            // byte, or 0, giving the low byte.
            for (int i = 0; i < 4 && at + i < s.size(); ++i)
                s[at + i] = char(v >> (random() % 2 ? 24 - 8 * i : 8 * i));
            break;
        }
        case 3:
            s.insert(at, std::string(1 + random() % 16, char(random())));
            break;
        case 4:
            // std::string::erase stops at the end of the string, so a count past the end only
            // truncates.
            s.erase(at, 1 + random() % 16);
            break;
        default: {
            // from is below size, so substr never throws; near the end it copies fewer than length
            // bytes.
            size_t from = random() % s.size(), length = 1 + random() % 32;
            s.insert(at, s.substr(from, length));
            break;
        }
        }
    }
    return s;
}

// Pairs a FuzzReader with its fixture bytes and with the pool of seeds that mutations draw from.
struct Reader
{
    FuzzReader reader;
    std::vector<std::string> fixtures;
    std::vector<std::string> seeds;  // the program's and the fixtures'
};

// Calls makeReaders and loads each reader's fixtures. The parent and each child both call this,
// and a reader index on the child's command line refers to a position in this list.
std::vector<Reader> MakeReaders(const FuzzReaders& makeReaders)
{
    std::vector<Reader> readers;
    for (FuzzReader& made : makeReaders()) {
        std::vector<std::string> fixtures = FixtureInputs(made.name);
        Reader reader{std::move(made), std::move(fixtures), {}};
        reader.seeds = reader.reader.seeds;
        reader.seeds.insert(reader.seeds.end(), reader.fixtures.begin(), reader.fixtures.end());
        // An empty pool gets one empty seed, so the modulo in InputFor never divides by zero;
        // Mutate then builds bytes from nothing.
        if (reader.seeds.empty())
            reader.seeds.push_back({});
        readers.push_back(std::move(reader));
    }
    return readers;
}

// Input i of a reader: its fixtures as they are, then mutations.
std::string InputFor(const Reader& reader, unsigned seed, int readerIndex, int index)
{
    // Indexes below the fixture count return a fixture unchanged; with 3 fixtures, index 3 is the
    // first mutation.
    if (size_t(index) < reader.fixtures.size())
        return reader.fixtures[index];
    // Seeding from these three values alone lets any process rebuild input index without running
    // the earlier ones. The same generator then picks the seed and drives Mutate.
    std::seed_seq sequence{seed, unsigned(readerIndex), unsigned(index)};
    std::mt19937 random(sequence);
    return Mutate(reader.seeds[random() % reader.seeds.size()], random);
}

// A crash ends the child at once: no debugger, no dialog.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception)
{
    // The exception code becomes the exit code, which the parent prints as the finding's code.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Runs inputs first to last - 1 of one reader, announcing each index on standard output before
// running it. With a deadline, only mutated inputs check the clock, so fixtures always run; once
// late, the child writes kTimeIsUp and stops.
int Child(const FuzzReaders& makeReaders, unsigned seed, int readerIndex, int first, int last, ULONGLONG deadline)
{
    // These flags suppress error dialogs, so a fault ends the child instead of waiting for a user.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    const std::vector<Reader> readers = MakeReaders(makeReaders);
    const Reader& reader = readers[readerIndex];
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (int i = first; i < last; ++i) {
        DWORD written = 0;
        if (deadline && size_t(i) >= reader.fixtures.size() && GetTickCount64() > deadline) {
            WriteFile(out, &kTimeIsUp, sizeof kTimeIsUp, &written, nullptr);
            break;
        }
        // The index is sent before the run, so if run never returns, the last index the parent
        // read is the one that failed.
        WriteFile(out, &i, sizeof i, &written, nullptr);
        reader.reader.run(InputFor(reader, seed, readerIndex, i), i);
    }
    return kChildDone;
}

// Runs inputs [first, last) in one child, until the deadline (a tick count,
// 0 for none); returns the index it crashed or hung on, or last, with *ran
// the inputs run when time was up. A child silent on one input for
// kInputTimeoutMs is ended as hung.
int RunChild(unsigned seed, int readerIndex, int first, int last, ULONGLONG deadline, DWORD* exitCode, int* ran)
{
    // The pipe is created inheritable so the child receives the write end; the read end is then
    // made non-inheritable so only the parent holds it.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // These arguments match the seven-argument --child form that RunMutationLoop checks for.
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --child " + std::to_wstring(seed) + L" " +
                           std::to_wstring(readerIndex) + L" " + std::to_wstring(first) + L" " + std::to_wstring(last) +
                           L" " + std::to_wstring(deadline);
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "cannot start a child: %lu\n", GetLastError());
        exit(2);
    }
    // Closing the parent's copy of the write end lets ReadFile report the end of the pipe once the
    // child's copy closes at exit.
    CloseHandle(writeEnd);
    // first - 1 means no index has been read yet. A child that dies before writing any index
    // returns this value, which Parent catches as stopped < next.
    int current = first - 1;
    bool timeIsUp = false;
    auto note = [&](int index) {
        if (index == kTimeIsUp)
            timeIsUp = true;
        else
            current = index;
    };
    DWORD quietSince = GetTickCount();
    bool hung = false;
    for (;;) {
        DWORD available = 0;
        int index = 0;
        DWORD got = 0;
        // Reads only whole four-byte records that are already waiting, so ReadFile never blocks
        // while the child is alive.
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available >= sizeof index &&
               ReadFile(readEnd, &index, sizeof index, &got, nullptr) && got == sizeof index) {
            note(index);
            quietSince = GetTickCount();
            available -= sizeof index;
        }
        // When the child exits, the loop breaks; records still in the pipe are drained after the
        // loop.
        if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0)
            break;
        // Unsigned subtraction stays correct across GetTickCount wraparound. The quiet timer
        // resets on every record, so the limit applies to each input, not to the whole child.
        if (GetTickCount() - quietSince > kInputTimeoutMs) {
            TerminateProcess(process.hProcess, kHangExitCode);
            WaitForSingleObject(process.hProcess, INFINITE);
            hung = true;
            break;
        }
    }
    // What the child wrote before it ended.
    int index = 0;
    DWORD got = 0;
    // Blocking reads are fine here because the child is gone: ReadFile fails at the end of the
    // pipe once the buffer is empty.
    while (ReadFile(readEnd, &index, sizeof index, &got, nullptr) && got == sizeof index)
        note(index);
    GetExitCodeProcess(process.hProcess, exitCode);
    if (hung)
        *exitCode = kHangExitCode;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    *ran = timeIsUp ? current + 1 : last;
    // On a clean exit the whole range counts as done; otherwise the last announced index is the
    // failing one. For example, with first = 10, a child that writes 10, 11 and 12 and then
    // crashes gives 12. After kTimeIsUp, *ran is one past the last index started.
    return *exitCode == kChildDone ? last : current;
}

// Rebuilds the failing input from the seed and index and writes it as reader-seed-index.bin in the
// findings folder. A failure of CreateDirectoryW, such as when the folder already exists, is not
// checked.
void KeepFinding(const Options& options, const Reader& reader, int readerIndex, int index)
{
    if (options.findings.empty())
        return;
    CreateDirectoryW(options.findings.c_str(), nullptr);
    const std::wstring name = options.findings + L"\\" +
                              std::wstring(reader.reader.name.begin(), reader.reader.name.end()) + L"-" +
                              std::to_wstring(options.seed) + L"-" + std::to_wstring(index) + L".bin";
    const std::string input = InputFor(reader, options.seed, readerIndex, index);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(file);
}

// For each selected reader, starts children from next until the input range is covered, counting
// each early stop as one finding and resuming after it. Returns 1 if any reader found anything,
// otherwise 0.
int Parent(const FuzzReaders& makeReaders, const Options& options)
{
    const std::vector<Reader> readers = MakeReaders(makeReaders);
    long long totalRun = 0, totalFound = 0;
    for (int r = 0; r < int(readers.size()); ++r) {
        const Reader& reader = readers[r];
        if (!options.only.empty() && options.only != reader.reader.name)
            continue;
        const ULONGLONG started = GetTickCount64();
        // The deadline is per reader and counts from just before its first child starts.
        const ULONGLONG deadline = options.seconds ? started + ULONGLONG(options.seconds) * 1000 : 0;
        // Fixtures come first, so the range is the fixture count plus the iteration count.
        int inputs = int(reader.fixtures.size()) + options.iterations;
        int found = 0, next = 0;
        while (next < inputs) {
            DWORD code = 0;
            int ran = inputs;
            int stopped = RunChild(options.seed, r, next, inputs, deadline, &code, &ran);
            // The child finished its range or ran out of time. inputs becomes the number actually
            // run, so the report counts only those.
            if (stopped >= inputs) {
                inputs = ran;
                break;
            }
            // A stop below next means the child died before announcing any input, for example
            // while building its readers, so no input can be blamed.
            if (stopped < next) {
                fprintf(stderr, "a child ended with 0x%08lX before its first input\n", code);
                exit(2);
            }
            ++found;
            printf("%s: reader %s input %d (seed %u%s) exit code 0x%08lX\n", code == kHangExitCode ? "hang" : "crash",
                   reader.reader.name.c_str(), stopped, options.seed,
                   size_t(stopped) < reader.fixtures.size() ? ", a fixture" : "", code);
            fflush(stdout);
            KeepFinding(options, reader, r, stopped);
            // Resumes after the failing input, so one finding costs a child restart rather than
            // the rest of the range.
            next = stopped + 1;
        }
        const double seconds = double(GetTickCount64() - started) / 1000;
        printf("%-18s inputs run: %d (%zu fixtures) in %.1f s, %.0f inputs/s, found: %d\n", reader.reader.name.c_str(),
               inputs, reader.fixtures.size(), seconds, seconds > 0 ? inputs / seconds : 0.0, found);
        fflush(stdout);
        totalRun += inputs;
        totalFound += found;
    }
    printf("%-18s inputs run: %lld, found: %lld\n", "total", totalRun, totalFound);
    return totalFound ? 1 : 0;
}

}  // namespace

// Prints the reason to standard error and ends the process with kFindingExitCode, which the parent
// records against the input being run.
void ReportFinding(const char* what)
{
    fprintf(stderr, "finding: %s\n", what);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kFindingExitCode);
    abort();  // TerminateProcess does not return for the calling process
}

int RunMutationLoop(int argc, char** argv, const FuzzReaders& makeReaders)
{
    // Exactly seven arguments starting with --child select the child role that RunChild launches;
    // any other command line runs the parent.
    if (argc == 7 && std::string(argv[1]) == "--child")
        return Child(makeReaders, unsigned(strtoul(argv[2], nullptr, 10)), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                     strtoull(argv[6], nullptr, 10));
    Options options;
    // Options are read as name and value pairs. An unknown name is skipped together with its
    // value, and a trailing lone argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--iterations")
            options.iterations = atoi(value.c_str());
        else if (option == "--seconds")
            options.seconds = atoi(value.c_str());
        else if (option == "--seed")
            options.seed = unsigned(strtoul(value.c_str(), nullptr, 10));
        else if (option == "--findings")
            options.findings.assign(value.begin(), value.end());
        else if (option == "--reader")
            options.only = value;
    }
    return Parent(makeReaders, options);
}
