/*
 * Creates a named semaphore open to every account and records whether the name already existed,
 * which tells a second start of the program.
 */
#include "services/SingleInstance.h"

COpenToEveryone::COpenToEveryone() : m_attributes{sizeof(m_attributes), &m_descriptor, TRUE}
{
    // A present but null DACL grants access to everyone.
    m_ready = InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&m_descriptor, TRUE, nullptr, FALSE);
}

CSingleInstance::CSingleInstance(const char* name)
{
    COpenToEveryone access;
    m_semaphore = CreateSemaphoreA(access.Attributes(), 1, 1, name);
    // Read at once: ERROR_ALREADY_EXISTS comes with a valid handle to the existing semaphore, and
    // a later call could overwrite it.
    m_lastError = GetLastError();
}

CSingleInstance::~CSingleInstance()
{
    if (m_semaphore) {
        CloseHandle(m_semaphore);
        m_semaphore = nullptr;
    }
}

bool CSingleInstance::IsAlreadyRunning() const { return m_lastError == ERROR_ALREADY_EXISTS; }
