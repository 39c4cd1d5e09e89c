#pragma once
// Addresses of vCard text, parsed by the Evolution Data Server contacts
// library (vCard 2.1, 3.0 and 4.0: folded lines, quoted-printable values,
// UTF-8). The text may be UTF-8 with or without a byte-order mark or
// UTF-16, its lines may end in CR LF, LF or CR alone. A card with several
// addresses gives one line per address.

#include "DesktopAddress.h"

#include <QByteArray>
#include <QString>

// Every card of the text (a file may hold many).
QList<DesktopAddress> addressesOfVCards(const QByteArray& text, const QString& book);

// A .vcf file; a file that cannot be read or holds no card becomes a note.
AddressBookContents readVCardFile(const QString& path);
