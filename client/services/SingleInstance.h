#pragma once
// A named semaphore held for the life of the process, by which a start can
// tell that the same program already runs.

#include <windows.h>

// Security attributes of an inheritable handle whose descriptor grants every
// account access (a present, null DACL), for the named objects that a client
// started elevated and one started plainly share; null attributes when the
// descriptor cannot be set up.
class COpenToEveryone
{
public:
    COpenToEveryone();
    COpenToEveryone(const COpenToEveryone&) = delete;
    COpenToEveryone& operator=(const COpenToEveryone&) = delete;

    SECURITY_ATTRIBUTES* Attributes() { return m_ready ? &m_attributes : nullptr; }

private:
    SECURITY_DESCRIPTOR m_descriptor;
    SECURITY_ATTRIBUTES m_attributes;
    bool m_ready;
};

class CSingleInstance
{
public:
    // Creates (or opens) the semaphore under the name, open to every account
    // so that a client started elevated and one started plainly see the same
    // object. A failure leaves the handle null and is not reported.
    explicit CSingleInstance(const char* name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    bool IsAlreadyRunning() const;

private:
    DWORD m_lastError;
    HANDLE m_semaphore;
};
