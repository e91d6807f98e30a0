#pragma once
// The uninstaller cannot delete the install folder while it runs from it, so
// a start from anywhere but its own copy copies itself and the installer's
// list into a new folder of its own under TEMP, with the origin that tells the
// copy which installation it belongs to, and starts that copy. A folder
// per run keeps two uninstallers from overwriting each other, and keeps
// whatever else lies in TEMP (a "msimg32.dll" the framework would load by
// bare name) away from the copy's folder.

#include <string>

// The display title: the window's, and the caption of every message box.
inline constexpr wchar_t kUninstallerTitle[] = L"Calverin-卸载";

enum class RelocationResult
{
    RunningAsCopy,   // this process is a relocated copy: go on here
    RunningInPlace,  // TEMP is unset or empty: go on where the program is
    CopyStarted,     // the copy was made and started: this process ends
    Failed,          // the message says why: show it and end
};

// Makes and starts the copy when this program is not one already. Failed
// with the message: "uninstall.dat文件不存在，无法卸载" when the program's
// folder holds no list, "uninstall.exe复制到缓存目录失败,err=N" when the folder
// or the program's copy cannot be made (N the system's error code),
// "uninstall.dat复制到缓存目录失败,err=N" when the list cannot be copied,
// "无法记录卸载程序所在的目录,err=N" when the program's folder cannot be
// placed or its origin (ProgramOrigin) not written beside the list,
// "uninstall.exe从缓存目录启动失败,err=N" when the copy cannot be started; a
// failed relocation leaves no folder behind.
RelocationResult RelocateToTemp(std::wstring& message);
