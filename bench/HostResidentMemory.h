#pragma once
// Where a benchmark's resident memory lies when it runs under Wine, read from
// the host's own map of the process (Z:\proc\PID\smaps: under Wine the
// Windows process is a host process; "self" would name Wine's server, which
// opens files for its processes, so the process is found by its first
// argument, the program's file). A Windows working set holds its
// program, its private memory and the system DLLs' pages it touched; under
// Wine it also holds the host libraries Wine itself runs on (its Unix side,
// X11, FreeType, GnuTLS, the C library) and the host's font files, which a
// Windows process does not. On Windows there is no such map and nothing is
// printed, as where two processes of the program run at once.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

struct HostResidentMemory
{
    double program = 0;        // the benchmark's own image
    double privateMemory = 0;  // heaps, bitmaps, stacks, sections, Wine's own tables
    double windowsDlls = 0;    // Wine's builds of the system DLLs
    double hostLibraries = 0;
    double fontsAndTables = 0;  // font files, Wine's locale tables
    double Total() const { return program + privateMemory + windowsDlls + hostLibraries + fontsAndTables; }
};

inline bool StartsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

inline double& HostResidentShare(HostResidentMemory& memory, const std::string& mapping)
{
    if (mapping.size() > 4 && mapping.compare(mapping.size() - 4, 4, ".exe") == 0)
        return memory.program;
    if (mapping.find("-windows/") != std::string::npos)
        return memory.windowsDlls;
    if (StartsWith(mapping, "/usr/share/"))
        return memory.fontsAndTables;
    if (StartsWith(mapping, "/usr/lib") || StartsWith(mapping, "/lib"))
        return memory.hostLibraries;
    return memory.privateMemory;
}

// The host's name for this process's map, where exactly one host process
// runs this program's file.
inline std::optional<std::string> HostProcessMap()
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const char* slash = std::strrchr(module, '\\');
    const std::string program = slash != nullptr ? slash + 1 : module;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> found;
    int matches = 0;
    do {
        if (entry.cFileName[0] < '1' || entry.cFileName[0] > '9')
            continue;
        const std::string folder = std::string("Z:\\proc\\") + entry.cFileName;
        FILE* arguments = std::fopen((folder + "\\cmdline").c_str(), "rb");
        if (arguments == nullptr)
            continue;
        char first[4096] = {};
        std::fread(first, 1, sizeof first - 1, arguments);  // the first argument ends at its NUL
        std::fclose(arguments);
        const std::string argument = first;
        const size_t nameAt = argument.find_last_of("/\\") + 1;
        if (argument.compare(nameAt, std::string::npos, program) == 0) {
            found = folder + "\\smaps";
            ++matches;
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return matches == 1 ? found : std::nullopt;
}

// Megabytes resident in each share, or nothing where there is no host map.
inline std::optional<HostResidentMemory> ReadHostResidentMemory()
{
    const std::optional<std::string> path = HostProcessMap();
    if (!path)
        return std::nullopt;
    FILE* map = std::fopen(path->c_str(), "r");
    if (map == nullptr)
        return std::nullopt;
    HostResidentMemory memory;
    double* share = &memory.privateMemory;
    char line[4096];
    while (std::fgets(line, sizeof line, map) != nullptr) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        int pathAt = 0;
        // "from-to perms offset dev inode [path]" heads each mapping.
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &from, &to, &pathAt) == 2 && pathAt > 0) {
            std::string path = line + pathAt;
            path.erase(path.find_last_not_of(" \n") + 1);
            share = &HostResidentShare(memory, path);
        } else if (std::strncmp(line, "Rss:", 4) == 0) {
            *share += std::strtod(line + 4, nullptr) / 1024.0;
        }
    }
    std::fclose(map);
    return memory;
}

inline void PrintHostResident(const char* indent, const char* when, const std::optional<HostResidentMemory>& memory)
{
    if (!memory)
        return;
    std::printf("%sresident under Wine %s, from the host's map: %.2f MB: the program %.2f, private memory (heaps, "
                "bitmaps, stacks) %.2f, Wine's system DLLs %.2f, the host libraries Wine runs on %.2f, host fonts "
                "and tables %.2f\n",
                indent, when, memory->Total(), memory->program, memory->privateMemory, memory->windowsDlls,
                memory->hostLibraries, memory->fontsAndTables);
}
