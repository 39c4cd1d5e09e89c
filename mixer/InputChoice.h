#pragma once
// The choice of the input device: which of the server's recording devices
// the recorder and the level meter use. Stored in Config.ini, section
// "Controls", key "InputDevice", by the server's stable name of the source;
// empty or missing means the server's default.

#include "platform/IniFile.h"
#include "sound/SoundServerImage.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace InputChoice {

struct Device {
    QByteArray name; // empty: the server's default
    QString description;
    bool operator==(const Device&) const = default;
};

// The entries the user chooses from: the server's default first, named
// with the device it stands for now, then every source that is not a
// monitor of an output, in the server's order. A kept choice that the
// server does not have now (unplugged) stays last, marked as not connected,
// so that the choice never moves to another device without the user.
QList<Device> Choices(const SoundServer::Image& image, const Device& kept = {});

// The stored choice.
QByteArray Stored(const IniFile& config);
bool Store(IniFile config, const QByteArray& name);

// Reads the stored choice and hands it to the recorder's device lookup.
void Apply(const IniFile& config);

// The status strip's notice for a chosen device that is gone.
QString GoneNotice();
// The text of the server's default entry: DefaultEntryText() alone, or
// followed by the description of the device it stands for now.
QString DefaultEntryText();
QString DefaultEntryText(const QString& currentDevice);
// The text of a chosen device that is not connected.
QString NotConnectedText(const QString& description);

} // namespace InputChoice
