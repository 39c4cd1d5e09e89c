#pragma once
// Which program the desktop opens mailto: addresses with.

#include <QString>

#include <optional>

namespace MailHandover {

// The desktop file id of the mailto: handler ("thunderbird.desktop"):
// asked of xdg-mime, else read from the mimeapps.list files.
std::optional<QString> defaultMailtoHandler();

} // namespace MailHandover
