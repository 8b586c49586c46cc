// The two network client objects of the program: the update library's and
// the login library's, created once by the update check. The login screen
// uses g_authLink afterwards.
#pragma once
#include <atomic>
#include <string>

#include "authlink/AuthLink.h"
#include "patchlink/PatchLink.h"
#include "platform/types.h"

// An auto-reset event: set by the login library whenever its connection
// ends; taking it clears it.
class ClosedEvent {
  public:
    void Set() { m_set.store(true); }
    void Reset() { m_set.store(false); }
    bool Take() { return m_set.exchange(false); }

  private:
    std::atomic<bool> m_set{false};
};

extern CPatchLink g_patchLink;
extern CAuthLink g_authLink;
extern ClosedEvent g_authLinkClosedEvent;

// Creates both clients and reads the registry settings: non-zero when all
// three succeeded, else 0.
i32 CreateNetClients();
// Why the last CreateNetClients returned 0.
const std::string& CreateNetClientsFault();

// The login library's hooks into the platform: its notify message posted to
// the host window, its close event, its warning box.
AuthLinkHostHooks AuthLinkHooks();
