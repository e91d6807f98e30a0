// The recording window's handlers of the folder deletion, the process waits
// and the launcher installers.
#include "RecordingWnd.h"

#include "services/FolderWorkers.h"

#include <memory>

void CRecordingWnd::RecordProcessWait(const char* handler, UINT_PTR record)
{
    std::unique_ptr<ProcessWaitParam> wait(reinterpret_cast<ProcessWaitParam*>(record));
    ReceivedCall& call = Record(handler, record);
    call.waitItem = wait->item;
    call.waitProcess = wait->process;
}

void CRecordingWnd::RecordRemovalEnd(const char* handler, UINT_PTR end)
{
    std::unique_ptr<RemovalEnd> ended(reinterpret_cast<RemovalEnd*>(end));
    ReceivedCall& call = Record(handler, end);
    call.itemId = ended->folder;
    call.removal = ended->removal;
    call.hasText = !ended->message.empty();
    call.text = ended->message;
}

void CRecordingWnd::OnDeleteFilesFailed(UINT_PTR first, UINT_PTR) { RecordRemovalEnd("OnDeleteFilesFailed", first); }

void CRecordingWnd::OnFolderDeleted(UINT_PTR first, UINT_PTR) { RecordRemovalEnd("OnFolderDeleted", first); }

void CRecordingWnd::OnJiasuqiUninstallerExited(UINT_PTR first, UINT_PTR)
{
    RecordProcessWait("OnJiasuqiUninstallerExited", first);
}

void CRecordingWnd::OnJiasuqiInstallerExited(UINT_PTR first, UINT_PTR)
{
    RecordProcessWait("OnJiasuqiInstallerExited", first);
}

void CRecordingWnd::OnNexonLauncherDone(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<GameInfo> record(reinterpret_cast<GameInfo*>(first));
    std::unique_ptr<std::wstring> note(reinterpret_cast<std::wstring*>(second));
    ReceivedCall& call = Record("OnNexonLauncherDone", first);
    call.itemId = record->game_id;
    call.text = note ? *note : std::wstring();
}

void CRecordingWnd::OnReflectionLauncherDone(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<GameInfo> record(reinterpret_cast<GameInfo*>(first));
    std::unique_ptr<std::wstring> note(reinterpret_cast<std::wstring*>(second));
    ReceivedCall& call = Record("OnReflectionLauncherDone", first);
    call.itemId = record->game_id;
    call.text = note ? *note : std::wstring();
}

void CRecordingWnd::OnNexonLauncherDoneAfterSession(UINT_PTR first, UINT_PTR second)
{
    delete reinterpret_cast<GameInfo*>(first);
    delete reinterpret_cast<std::wstring*>(second);
}

void CRecordingWnd::OnReflectionLauncherDoneAfterSession(UINT_PTR first, UINT_PTR second)
{
    delete reinterpret_cast<GameInfo*>(first);
    delete reinterpret_cast<std::wstring*>(second);
}

void CRecordingWnd::OnJiasuqiUninstallerExitedAfterSession(UINT_PTR first, UINT_PTR)
{
    delete reinterpret_cast<ProcessWaitParam*>(first);
}

void CRecordingWnd::OnJiasuqiInstallerExitedAfterSession(UINT_PTR first, UINT_PTR)
{
    delete reinterpret_cast<ProcessWaitParam*>(first);
}

void CRecordingWnd::OnFolderDeletedAfterSession(UINT_PTR first, UINT_PTR)
{
    delete reinterpret_cast<RemovalEnd*>(first);
}
