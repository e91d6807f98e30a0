#include "PrefixRoads.h"

#include "ScratchFolder.h"
#include "TestPaths.h"
#include "services/PathOwners.h"

#include <windows.h>

#include <utility>

namespace {

bool Opens(const std::wstring& root) { return GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES; }

// True when the road opens the folder that the other road opens, as the
// file system names it: Wine tells a file's volume by the drive it finds the
// file under, which it learns of a new drive only a moment after the link.
bool LeadsTo(const std::wstring& road, const std::wstring& folder)
{
    FileIdentity byRoad;
    FileIdentity direct;
    return IdentityOf(road, byRoad) && IdentityOf(folder, direct) && byRoad.Is(direct, Sameness::kPossible);
}

// The prefix's own Linux folder, as Wine was started with it.
std::wstring PrefixFolder()
{
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", value, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(value, length);
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

PrefixRoad::PrefixRoad(PrefixRoad&& other) noexcept
    : m_root(std::move(other.m_root)),
      m_linuxLink(std::move(other.m_linuxLink)),
      m_madeFolder(other.m_madeFolder),
      m_target(std::move(other.m_target))
{
    other.m_linuxLink.clear();
}

PrefixRoad::~PrefixRoad()
{
    if (m_linuxLink.empty())
        return;
    if (StartHostProgram(L"/bin/rm", L"rm -f -- " + Quoted(m_linuxLink))) {
        WaitForHost([this] { return !Opens(m_root); });
        // A letter of its own names no volume for what it leads to, and this
        // Wine goes on answering so a while after the letter went.
        WaitForHost([this] {
            FileIdentity identity;
            return m_target.empty() || !IdentityOf(m_target, identity) || identity.volume != 0;
        });
    }
    const std::wstring folder = m_linuxLink.substr(0, m_linuxLink.find_last_of(L'/'));
    if (m_madeFolder && StartHostProgram(L"/bin/rmdir", L"rmdir -p --ignore-fail-on-non-empty -- " + Quoted(folder)))
        WaitForHost([&] { return !Opens(WinePathOf(folder)); });
}

bool PrefixRoad::Make(const std::wstring& linuxLink, const std::wstring& linuxTarget, const std::wstring& root)
{
    const std::wstring folder = linuxLink.substr(0, linuxLink.find_last_of(L'/'));
    m_madeFolder = !Opens(WinePathOf(folder));
    if (!StartHostProgram(L"/bin/mkdir", L"mkdir -p -- " + Quoted(folder)) ||
        !WaitForHost([&] { return Opens(WinePathOf(folder)); }))
        return false;
    if (!StartHostProgram(L"/bin/ln", L"ln -s -- " + Quoted(linuxTarget) + L" " + Quoted(linuxLink)))
        return false;
    m_linuxLink = linuxLink;
    const std::wstring target =
        linuxTarget.front() == L'/' ? WinePathOf(linuxTarget) : WinePathOf(folder + L"/" + linuxTarget);
    if (!WaitForHost([&] { return LeadsTo(root, target); }))
        return false;
    m_target = target;
    m_root = root;
    return true;
}

PrefixRoad PrefixRoad::DriveLetter(const std::wstring& folder)
{
    PrefixRoad road;
    const std::wstring prefix = PrefixFolder();
    const std::wstring target = HostPathOf(folder);
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'P'; letter <= L'Y' && !prefix.empty() && !target.empty(); ++letter) {
        const std::wstring root = std::wstring(1, letter) + L":\\";
        if ((used & (1u << (letter - L'A'))) || Opens(root))
            continue;
        const std::wstring lower(1, static_cast<wchar_t>(letter - L'A' + L'a'));
        road.Make(prefix + L"/dosdevices/" + lower + L":", target, root);
        break;
    }
    return road;
}

PrefixRoad PrefixRoad::AdminShare(const std::wstring& server)
{
    PrefixRoad road;
    const std::wstring root = L"\\\\" + server + L"\\C$\\";
    if (Opens(root)) {
        road.m_root = root;
        return road;
    }
    const std::wstring prefix = PrefixFolder();
    if (!prefix.empty())
        road.Make(prefix + L"/dosdevices/unc/" + server + L"/c$", prefix + L"/drive_c", root);
    return road;
}

PrefixRoad PrefixRoad::SystemDriveLink(const std::wstring& name, const std::wstring& target)
{
    PrefixRoad road;
    const std::wstring root = L"C:\\" + name + L"\\";
    if (Opens(root)) {
        road.m_root = root;
        return road;
    }
    const std::wstring prefix = PrefixFolder();
    if (!prefix.empty())
        road.Make(prefix + L"/drive_c/" + name, target, root);
    return road;
}
