#pragma once

#include <string>

// Another road to a folder, as a Windows machine has them, made in the test
// prefix as Wine keeps them and taken away again when the object goes: a
// drive letter of its own (what subst or a mapped drive makes), the
// administrative share of drive C: on this machine ("\\localhost\C$"), or a
// junction of the system drive ("C:\Documents and Settings"). Root() is empty
// when the road could not be made; a road that stood there already is used
// and left as it was.
class PrefixRoad
{
public:
    // A free drive letter naming the folder (which must exist): "P:\".
    static PrefixRoad DriveLetter(const std::wstring& folder);
    // "\\<server>\C$\" for this machine's drive C:.
    static PrefixRoad AdminShare(const std::wstring& server);
    // "C:\<name>\" leading to the folder "C:\<target>".
    static PrefixRoad SystemDriveLink(const std::wstring& name, const std::wstring& target);

    PrefixRoad(PrefixRoad&& other) noexcept;
    ~PrefixRoad();
    PrefixRoad(const PrefixRoad&) = delete;
    PrefixRoad& operator=(const PrefixRoad&) = delete;
    PrefixRoad& operator=(PrefixRoad&&) = delete;

    const std::wstring& Root() const { return m_root; }

private:
    PrefixRoad() = default;
    // Makes the Linux link and waits until root opens.
    bool Make(const std::wstring& linuxLink, const std::wstring& linuxTarget, const std::wstring& root);

    std::wstring m_root;        // as the tests reach it, ending with "\"
    std::wstring m_linuxLink;   // removed again; empty when nothing was made
    bool m_madeFolder = false;  // the link's folder was made for it, and goes again once empty
    std::wstring m_target;      // what the road leads to, by the prefix's own drives
};
