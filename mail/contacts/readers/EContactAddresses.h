#pragma once
// The addresses of one parsed contact, for the readers that get contacts
// from the Evolution Data Server libraries. Include this before any Qt
// header: GLib's headers use the word that Qt defines as a macro.

#pragma push_macro("signals")
#undef signals
#include <libebook-contacts/libebook-contacts.h>
#pragma pop_macro("signals")

#include "DesktopAddress.h"

QList<DesktopAddress> addressesOfContact(EContact* contact, const QString& book);
