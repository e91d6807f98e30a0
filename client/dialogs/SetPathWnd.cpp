// The folder selection window: the two fields, the picker and what a picked
// folder becomes in each mode.

#include "dialogs/SetPathWnd.h"

#include <shlobj.h>

#include <memory>

#include "services/FileUtil.h"
#include "services/InstallFolders.h"
#include "services/InstallPlaces.h"
#include "services/ProfileValue.h"
#include "services/SessionData.h"
#include "services/WebLinks.h"

#include "controls/RichEditUI.h"
#include "dialogs/MsgBoxWnd.h"

using namespace CalUI;

namespace {

// These are the skin names of the two folder fields. Every helper below addresses the fields
// through them.
constexpr WCHAR kDownloadField[] = L"download_path_edit";
constexpr WCHAR kInstallField[] = L"install_path_edit";
// BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX | BIF_NEWDIALOGSTYLE
constexpr UINT kPickerFlags = 0x53;
constexpr WCHAR kWholeFolderWanted[] = L"请填写完整的目录，如 D:\\Games\\";
constexpr WCHAR kShorterFolderWanted[] = L"路径过长，请选择较短的目录！";

// These are the placeholder texts shown in the two fields while they are empty.
struct FieldTips
{
    LPCWSTR download;
    LPCWSTR install;
};

FieldTips TipsFor(FolderMode mode)
{
    // Plugin mode has its own pair of tips. Every other mode gets the game pair.
    if (mode == FolderMode::Plugin)
        return {L"请选择插件下载路径", L"请选择插件安装路径"};
    return {L"请选择游戏下载路径", L"请选择游戏安装路径"};
}

// This frees the item ID list that SHBrowseForFolderW allocated, using CoTaskMemFree.
struct PidlFree
{
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

}  // namespace

// The window holds references to the caller's strings and writes them only in Accept, so the
// caller must keep them alive until the window closes. The folder name is cleaned once, here.
CSetPathWnd::CSetPathWnd(FolderMode mode, std::wstring& downloadFolder, std::wstring& installFolder,
                         const std::wstring& folderName)
    : CDialogWnd(L"selpath.xml", CaptionClickables::ButtonsAndOptions),
      m_mode(mode),
      m_downloadFolder(downloadFolder),
      m_installFolder(installFolder),
      m_folderName(CleanFolderName(folderName))
{}

LPCWSTR CSetPathWnd::GetWindowClassName() const { return L"CSetPathWnd"; }

void CSetPathWnd::OnWindowInit()
{
    const FieldTips tips = TipsFor(m_mode);
    // The fields start with the caller's current folders.
    SetTextOf(kDownloadField, m_downloadFolder);
    SetTextOf(kInstallField, m_installFolder);
    if (auto* download = static_cast<CRichEditUI*>(FindControl(kDownloadField)))
        download->SetTipValue(tips.download);
    if (auto* install = static_cast<CRichEditUI*>(FindControl(kInstallField)))
        install->SetTipValue(tips.install);
}

void CSetPathWnd::OnNotify(NotifyMsg& msg)
{
    if (msg.type != L"click" || msg.sender == nullptr)
        return;
    const CUIString name = msg.sender->GetName();
    if (name == L"close_btn") {
        Close(0);
    } else if (name == L"choose_download_btn") {
        ChooseDownloadFolder();
    } else if (name == L"choose_install_btn") {
        ChooseInstallFolder();
    } else if (name == L"ok_btn") {
        Accept();
    } else if (name == L"go_help_btn") {
        OpenHelp();
    }
}

void CSetPathWnd::ChooseDownloadFolder()
{
    const std::wstring folder = PickFolder(L"选择下载路径");
    // A cancelled or failed pick gives an empty string, and then the fields stay as they were.
    if (!folder.empty())
        OnDownloadFolderPicked(folder);
}

void CSetPathWnd::ChooseInstallFolder()
{
    const std::wstring folder = PickFolder(L"选择安装路径");
    if (!folder.empty())
        OnInstallFolderPicked(folder);
}

void CSetPathWnd::OnDownloadFolderPicked(std::wstring folder)
{
    folder = WithFinalBackslash(folder);
    // In game mode, the folder name is appended and the result is copied into an empty install
    // field. In plugin mode, an empty install field instead gets the add-ons folder found from the
    // pick.
    if (m_mode == FolderMode::Game) {
        folder = WithFolderName(folder);
        SetField(kDownloadField, folder);
        if (TextOf(kInstallField).empty())
            SetField(kInstallField, folder);
        return;
    }
    SetField(kDownloadField, folder);
    if (TextOf(kInstallField).empty())
        SetField(kInstallField, FindAddOnsFolder(folder));
}

void CSetPathWnd::OnInstallFolderPicked(std::wstring folder)
{
    folder = WithFinalBackslash(folder);
    if (m_mode == FolderMode::Game) {
        folder = WithFolderName(folder);
        SetField(kInstallField, folder);
        if (TextOf(kDownloadField).empty())
            SetField(kDownloadField, folder);
        return;
    }
    // An empty result means no add-ons folder was found. The install field is then cleared and a
    // message shown, and the download field still takes the pick if it is empty.
    const std::wstring addOns = FindAddOnsFolder(folder);
    if (addOns.empty())
        ShowMessage(L"请选择正确的安装目录");
    SetField(kInstallField, addOns);
    if (TextOf(kDownloadField).empty())
        SetField(kDownloadField, folder);
}

std::wstring CSetPathWnd::PickFolder(LPCWSTR title)
{
    WCHAR path[MAX_PATH] = {};
    BROWSEINFOW browse = {};
    browse.hwndOwner = m_hWnd;
    browse.lpszTitle = title;
    browse.ulFlags = kPickerFlags;
    // The list is freed on every path, including when no path can be taken from it.
    const std::unique_ptr<ITEMIDLIST, PidlFree> picked(SHBrowseForFolderW(&browse));
    // Cancelling, or picking an item with no file-system path, gives an empty string.
    if (!picked || !SHGetPathFromIDListW(picked.get(), path))
        return std::wstring();
    return path;
}

// The download field is checked before the install field. The first failing check shows a box
// titled for that field and keeps the window open. Empty fields pass every check, and only when
// everything passes are the caller's strings written and the window closed with 1.
void CSetPathWnd::Accept()
{
    const std::wstring download = TextOf(kDownloadField);
    const std::wstring install = TextOf(kInstallField);
    // A relative folder would land wherever the client's current folder is.
    const struct
    {
        // The references bind to the locals above, which outlive the loop.
        const std::wstring& folder;
        LPCWSTR title;
    } fields[] = {{download, L"无法下载到此目录"}, {install, L"无法安装到此目录"}};
    for (const auto& field : fields) {
        if (!field.folder.empty() && !IsAbsoluteFolder(field.folder)) {
            ShowMsgBox(m_hWnd, field.title, kWholeFolderWanted, MsgBoxButtons::Ok, L"确定", L"取消");
            return;
        }
        // Windows would write, list and remove such a folder under two names.
        if (const std::wstring trimmed = TrimmedNameRefusal(field.folder); !trimmed.empty()) {
            ShowMsgBox(m_hWnd, field.title, trimmed.c_str(), MsgBoxButtons::Ok, L"确定", L"取消");
            return;
        }
        // Stored with its final separator, a longer folder would read back
        // as nothing.
        if (WithFinalBackslash(field.folder).size() > kMaxProfileValueChars) {
            ShowMsgBox(m_hWnd, field.title, kShorterFolderWanted, MsgBoxButtons::Ok, L"确定", L"取消");
            return;
        }
    }
    m_downloadFolder = download;
    m_installFolder = install;
    Close(1);
}

void CSetPathWnd::OpenHelp()
{
    // The help address comes from the service's configuration.
    OpenWebLink(g_sessionData.GetService());
}

// With an empty name, the folder is returned unchanged. Otherwise, for example, "D:\Games\" with
// the name "X" gives "D:\Games\X\".
std::wstring CSetPathWnd::WithFolderName(const std::wstring& folder) const
{
    return m_folderName.empty() ? folder : folder + m_folderName + L"\\";
}

void CSetPathWnd::SetField(LPCWSTR name, const std::wstring& folder)
{
    if (CControlUI* field = FindControl(name)) {
        field->SetLiteralText(folder.c_str());
        // The tooltip carries the same path, so a path too long for the field can still be read in
        // full.
        field->SetLiteralToolTip(folder.c_str());
    }
}
