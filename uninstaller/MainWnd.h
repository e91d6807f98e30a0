#pragma once
// The uninstaller's one window: a confirmation page, a progress page while
// the removal worker runs, and a closing page, which says what stayed when
// the removal could not remove everything. WinMain creates it without
// owner and runs it modally; when its loop ends the program ends. The window
// owns the worker's progress flags and stops the worker before they go.

#include "services/FileUtil.h"
#include "services/WindowMultiThreadManager.h"
#include "uninstaller/ProgramOrigin.h"
#include "uninstaller/RemovalWorker.h"

#include "core/ControlUI.h"
#include "core/TabLayoutUI.h"
#include "core/UIInterfaces.h"
#include "core/WindowManagerUI.h"
#include "core/WindowWnd.h"

#include <string>

class CMainWnd;

// The process's window from its construction to its destruction; the removal
// worker reaches the window's progress through it.
extern CMainWnd* g_uninstallMainWnd;

class CMainWnd : public CalUI::CWindowWnd, public CalUI::INotifyUI
{
public:
    // listPath: the installer's list that the removal reads, by default the
    // copy beside the running program; origin: the folder that list and
    // program came from, the only one the removal may act on.
    explicit CMainWnd(std::wstring listPath = GetModuleFolder() + L"uninstall.dat",
                      ProgramOrigin origin = RunningProgramOrigin());
    // Stops the removal worker first: nothing it touches may go before it.
    ~CMainWnd() override;

    LPCWSTR GetWindowClassName() const override;  // "CMainWnd", which a second start looks for
    UINT GetClassStyle() const override;          // double clicks
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Notify(CalUI::NotifyMsg& msg) override;

    // Written by the removal worker, read by the progress timer.
    RemovalProgress& Progress() { return m_progress; }
    // Read by the removal worker.
    const std::wstring& ListPath() const { return m_listPath; }
    const ProgramOrigin& Origin() const { return m_origin; }

protected:
    // The rounded window region follows the size when the skin sets corners.
    virtual void OnSize();

    CalUI::CWindowManagerUI m_manager;

private:
    // False when the skin yields no control tree.
    bool OnCreate();
    void OnWindowInit();
    LRESULT OnNcHitTest(LPARAM lParam);
    LRESULT OnSysCommand(WPARAM command, LPARAM lParam);

    // Page 1, the progress timer and the worker.
    void StartUninstall();
    // Stops the bar, tells the user why in a box and then shows page 2 with
    // what stayed; the close button ends the window from there.
    void ReportRemovalFailed(const std::wstring& text, const std::wstring& stayed);
    // Page 2 of a removal that is not complete: what stayed, in place of
    // "卸载成功".
    void ShowWhatStayed(const std::wstring& stayed);
    // One tick of the bar; pauses at 51 % and 81 % until the worker's step is
    // done, and shows page 2 once the bar is full and the worker has ended;
    // a worker whose files stayed ends the bar with its box.
    void OnProgressTimer();
    void ShowPage(int index);
    void HideAndClose();

    CalUI::CTabLayoutUI* m_pages = nullptr;
    CalUI::CControlUI* m_bar = nullptr;      // the filled part of the bar; may be missing
    CalUI::CControlUI* m_percent = nullptr;  // may be missing
    const std::wstring m_listPath;
    const ProgramOrigin m_origin;
    bool m_removing = false;
    RemovalProgress m_progress;
    CWindowMultiThreadManager m_threads;
};
