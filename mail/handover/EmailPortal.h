#pragma once
// The desktop's Email portal (org.freedesktop.portal.Email on the session
// bus): the way out of a sandbox. A program inside a Flatpak cannot start
// the user's mail client; the portal starts it, outside, and hands it the
// attachments as open files, so that it can read them wherever it runs.

#include "MailClient.h"

#include <QString>

#include <optional>

namespace MailHandover {

// Whether this program runs inside a Flatpak sandbox: the sandbox's
// "/.flatpak-info" exists. PARLORA_FLATPAK_INFO names another file to look
// for instead (tests run outside any sandbox).
bool runsInFlatpak();

// Asks the portal to open a compose window with the message; the
// attachments must be readable files. The result code, or nothing when no
// portal answers on the session bus (the caller then goes on without it).
std::optional<int> composeThroughPortal(const MailMessage& message);

} // namespace MailHandover
