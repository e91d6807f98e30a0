/*
 * Points g_appFolder at a scratch folder for the object's life and builds the cache paths the
 * picture cache would use for a URL. The constructor sets the global before making the cache
 * folder and throws when it cannot; the destructor clears the global again.
 */
#include "ProgramFolder.h"

#include "services/AppFolder.h"
#include "services/FileUtil.h"
#include "services/TextConvert.h"

#include <stdexcept>

ScopedProgramFolder::ScopedProgramFolder()
{
    g_appFolder = m_folder.File(L"");
    if (!CreateFolderTree(g_appFolder + L"cache"))
        throw std::runtime_error("cannot create the cache folder");
}

ScopedProgramFolder::~ScopedProgramFolder() { g_appFolder.clear(); }

namespace {
std::wstring DigestPart(const std::string& url)
{
    const std::wstring name = GetFileNamePart(Utf8ToWide(url));
    // Everything before the first dot: ".../ab12.png" gives "ab12", and a name with no dot is kept
    // whole, since find then yields npos.
    return name.substr(0, name.find(L'.'));
}
}  // namespace

std::wstring ScopedProgramFolder::CacheFile(const std::string& url, const wchar_t* extension) const
{
    return m_folder.File(L"cache\\" + DigestPart(url) + extension);
}

std::wstring ScopedProgramFolder::DownloadFile(const std::string& url) const
{
    return m_folder.File(L"cache\\" + DigestPart(url) + L".download");
}

void ScopedProgramFolder::WriteCacheFile(const std::wstring& name, const std::string& bytes) const
{
    m_folder.WriteFile(L"cache\\" + name, bytes);
}

bool ScopedProgramFolder::LinkCacheFileOnHost(const std::wstring& name, const std::wstring& target)
{
    return m_folder.LinkOnHost(L"cache\\" + name, target);
}
