#pragma once
// The bug report: "BugReport.log" in the program folder with the
// installation, the configuration and every mixer device's lines and
// controls, then a prepared mail to the maker's support address with the
// log attached, which the user completes in the mail client.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TAFQuickMail;
class TMyAudioMixer;
class QWidget;

namespace BugReport {

// What the report says about the machine.
struct Environment {
    QString programFolder; // with its trailing separator
    QString systemName;    // written after "Windows version: "
    QString soundServer;   // the line after it
    // When set, gives that line instead, asked after the walk over the
    // devices (which reads the server afresh).
    std::function<QString()> describeSoundServer;
};

// The operating system's name and version, and the kernel's.
QString SystemName();
// "Sound server: " and the server's name and version, or "none".
QString SoundServerLine(const QString& serverName, const QString& serverVersion);

// The name line of a control type (without the leading blanks), or empty.
QString ControlTypeName(uint32_t controlType);

// The line with every Bluetooth address in it (six hex bytes joined by '_'
// as in the server's device names, or by ':') cut to its first three bytes,
// the maker's part, which may tell a chip's quirks: the rest names one
// person's headset. "bluez_input.AC_80_0A_12_34_56.0" is logged as
// "bluez_input.AC_80_0A_XX_XX_XX.0".
QByteArray WithoutDeviceAddresses(const QByteArray& line);

// The lines of the log, without their line ends. configLines are Config.ini's
// lines as they are in the file. Walks every device the server has now,
// counted afresh (a headset may have come or gone since the start); the
// mixer is left on the last one. Bluetooth addresses are masked in every
// line (WithoutDeviceAddresses).
QList<QByteArray> ReportLines(const Environment& environment, const QList<QByteArray>& configLines,
                              TMyAudioMixer& mixer);

// The body of the mail (through the message lookup).
QStringList MailLines();
// The address the report goes to.
QString SupportAddress();

// The whole command: reads Config.ini, writes the log (CR LF line ends)
// and hands the mail to the mail component. A file that cannot be read or
// written stops it with a message and no mail is prepared. Returns whether
// the mail was handed over.
bool Run(const Environment& environment, TMyAudioMixer& mixer, TAFQuickMail& mail, QWidget* parent);

} // namespace BugReport
