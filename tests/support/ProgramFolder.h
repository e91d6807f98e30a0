#pragma once
// A scratch program folder for the code that works under g_appFolder, with the
// picture cache folder "cache" that the main window makes at start-up. The
// program folder is empty again when the object goes.

#include "ScratchFolder.h"

#include <string>

class ScopedProgramFolder
{
public:
    ScopedProgramFolder();
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

    // The file that the picture cache keeps a URL's picture in: the digest
    // that the URL's file name starts with, and the extension of the
    // picture's format (".png", ".jpg" or ".gif").
    std::wstring CacheFile(const std::string& url, const wchar_t* extension = L".png") const;
    // Where a download of the URL's picture waits until it is that picture.
    std::wstring DownloadFile(const std::string& url) const;
    // Writes the bytes into the named file of the cache folder.
    void WriteCacheFile(const std::wstring& name, const std::string& bytes) const;
    // Makes the named file of the cache folder a Linux symbolic link to the
    // Linux path target (ScratchFolder::LinkOnHost).
    bool LinkCacheFileOnHost(const std::wstring& name, const std::wstring& target);

private:
    ScratchFolder m_folder;
};
