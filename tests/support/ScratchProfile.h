#pragma once
// A user profile of the test's own in a scratch folder: while the object
// lives, the test's process and the programs it starts find the user's
// folders there (the Start menu, the local application data and with it the
// client's config.ini), so that a test may lay them out and see them
// deleted without touching the prefix's own.

#include "ScratchFolder.h"

#include <string>

class ScratchProfile
{
public:
    ScratchProfile();
    ~ScratchProfile();
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    // True when the path lies in the profile: a test asks it of the folder
    // it is about to lay out, which shows that the system took the profile.
    bool Holds(const std::wstring& path) const { return m_scratch.Holds(path); }

    // Makes the path, in the profile as the system spells it, a Linux
    // symbolic link to the Linux path target (ScratchFolder::LinkOnHost).
    bool LinkOnHost(const std::wstring& path, const std::wstring& target);

    // Writes the value into the client's config.ini of the profile.
    void SetConfig(const wchar_t* section, const wchar_t* key, const std::wstring& value);
    // Appends that many empty sections to the client's config.ini.
    void AddFillerSections(int count);

private:
    ScratchFolder m_scratch;
    std::wstring m_previous;  // USERPROFILE before, empty when it was unset
};
