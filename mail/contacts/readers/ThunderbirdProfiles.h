#pragma once
// Where Thunderbird (and its rebrands) keeps the address books of its
// default profile: the profile folders of a native, Flatpak or Snap
// installation, and in the default profile abook.sqlite, history.sqlite
// (collected addresses) and abook-N.sqlite.

#include <QString>
#include <QStringList>

#include <optional>

namespace Thunderbird {

// The profile roots ("~/.thunderbird" and its kin) that exist.
QStringList profileRoots();
// The default profile of a root: installs.ini's choice, else profiles.ini's
// (its install sections, then the profile marked Default=1, then the only
// profile).
std::optional<QString> defaultProfile(const QString& root);
// The address book files of a profile folder.
QStringList addressBookFiles(const QString& profile);

} // namespace Thunderbird
