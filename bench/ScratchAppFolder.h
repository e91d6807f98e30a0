#pragma once
// The application folder a benchmark gives the client while it runs: a fresh
// folder under the temporary folder, named for the benchmark and its process
// so that runs side by side never share one, and removed with all it holds
// before the benchmark ends.

#include <windows.h>

#include <shellapi.h>

#include <string>

// `name` tells the benchmarks' folders apart; the result ends in a backslash.
inline std::wstring ScratchAppFolder(const std::wstring& name)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"calverin_" + name + L"_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

// Takes a folder as `ScratchAppFolder` gives it.
inline void RemoveScratchAppFolder(const std::wstring& appFolder)
{
    SHFILEOPSTRUCTW remove = {};
    // The shell reads a list of names, each ended by a NUL, the list by a second one.
    std::wstring folder = appFolder.substr(0, appFolder.size() - 1);
    folder.push_back(L'\0');
    remove.wFunc = FO_DELETE;
    remove.pFrom = folder.c_str();
    remove.fFlags = FOF_NO_UI;
    SHFileOperationW(&remove);
}
