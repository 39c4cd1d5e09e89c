/*
 * Builds the bug report log from the program folder, the system, the sound server, Config.ini and
 * every mixer device, then hands a prepared mail with that log attached to the mail component. Run
 * reads Config.ini, asks ReportLines for the log's lines and writes them through
 * files::ReplaceFile before it fills the mail. ReportLines builds the device part through
 * deviceLines, destinationLines, connectionLines and controlLines, each appending to one shared
 * output list in document order. It then masks device addresses in every line. The mixer is moved
 * from device to device by SetMixerId, so the per-device reads must follow that call.
 */
#include "BugReport.h"

#include "files/SafeFile.h"
#include "i18n/IniLang.h"
#include "mail/AFQuickMail.h"
#include "mixer/AMyMixer.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/UserDialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <optional>

namespace {

// The 45 stars frame the header, the 47 hashes frame the device sections, the 47 stars close a
// destination's own controls and the 47 dots close each connection.
const QByteArray kStars45(45, '*');
const QByteArray kHashes47(47, '#');
const QByteArray kStars47(47, '*');
const QByteArray kDots47(47, '.');
// A "blank" line is a single space, not an empty line.
const QByteArray kBlank(" ");
const QString kLogName = QStringLiteral("BugReport.log");

QByteArray text(const QString& s) { return s.toUtf8(); }
QByteArray number(qint64 n) { return QByteArray::number(n); }
QByteArray trueFalse(bool value) { return value ? QByteArray("True") : QByteArray("False"); }

// Writes the control lines of one line, indented by the given blanks.
void controlLines(QList<QByteArray>& out, const TMixerControls& controls, const QByteArray& indent,
                  bool blankAfterEach) {
    // k is the zero-based index of the control. The name line appears only when ControlTypeName
    // recognises the type. Connections pass a blank after each control, destinations do not.
    for (int k = 0; k < controls.Count(); ++k) {
        const Mixer::Control& control = *controls.Items(k);
        out << indent + "Control Number: " + number(k) + " (" + text(control.szName) + ")";
        out << indent + "Control Type: " + number(control.dwControlType);
        const QString name = BugReport::ControlTypeName(control.dwControlType);
        if (!name.isEmpty())
            out << indent + text(name);
        if (blankAfterEach)
            out << kBlank;
    }
}

// The four flags are not stored on the connection. They come from the mixer's query for
// destination i, connection j, and are printed as True or False.
void connectionLines(QList<QByteArray>& out, TMyAudioMixer& mixer, int i, int j, const TMixerConnection& connection) {
    out << kBlank;
    out << "Connection: " + number(j) + " (" + text(connection.Line().szName) + ")" +
               "     Type: " + number(connection.Line().dwComponentType);
    LineVolume state;
    mixer.QueryLineVolume(i, j, state);
    out << "   Stereo: " + trueFalse(state.Stereo);
    out << "   Disabled: " + trueFalse(state.Disabled);
    out << "   MuteDisabled: " + trueFalse(state.MuteDisabled);
    out << "   MuteIsSelect: " + trueFalse(state.MuteIsSelect);
    out << kBlank;
    controlLines(out, connection.Controls(), "   ", true);
    out << kDots47;
}

void destinationLines(QList<QByteArray>& out, TMyAudioMixer& mixer, int i, const TMixerDestination& destination) {
    const Mixer::Line& line = destination.Line();
    out << kBlank;
    // The heading counts from 1 while the number below counts from 0: destination 0 is shown as
    // "Line: 1" and "Destination Number: 0".
    out << "*****************|Line: " + number(i + 1) + "|*********************";
    out << "Destination Number: " + number(i) + " (" + text(line.szName) + " )";
    out << "Dest Componet Type: " + number(line.dwComponentType);
    out << "Dest Target Type: " + number(line.target.dwType);
    out << "Dest Target Name: " + text(line.target.szPname);
    controlLines(out, destination.Controls(), " ", false);
    out << kStars47;
    for (int j = 0; j < destination.Connections().Count(); ++j)
        connectionLines(out, mixer, i, j, *destination.Connections().Items(j));
}

void deviceLines(QList<QByteArray>& out, TMyAudioMixer& mixer, int m) {
    // Product name, id, line count and destinations are all read from the current mixer, so they
    // must come after this switch.
    mixer.SetMixerId(m);
    out << kHashes47;
    out << "         Sound Card Info";
    out << "Soud Card N: " + number(m + 1);
    out << "Product Name: " + text(mixer.ProductName());
    out << "Mixer ID: " + number(mixer.MixerId());
    out << "Number Of Lines: " + number(mixer.NumberOfLine());
    out << kHashes47;
    for (int i = 0; i < mixer.Destinations().Count(); ++i)
        destinationLines(out, mixer, i, *mixer.Destinations().Items(i));
    // Each device ends with two blanks, a hash line and two more blanks.
    out << kBlank << kBlank << kHashes47 << kBlank << kBlank;
}

// Config.ini's lines as they are, without their line ends.
std::optional<QList<QByteArray>> readConfigLines(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    // A read error after a successful open is reported in the same way as an open failure.
    if (file.error() != QFile::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece. The empty piece is dropped and the
    // CRs are chopped, giving "a" and "b", so CR LF and LF files give the same lines.
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Every line, the last one included, ends in CR LF. ReplaceFile writes the content to a private
// file and renames it over the log, so a failed write leaves any earlier log as it was.
bool writeLog(const QString& path, const QList<QByteArray>& lines, QString& error) {
    QByteArray content;
    for (const QByteArray& line : lines)
        content += line + "\r\n";
    files::Failure problem;
    // encodeName gives the path in the file system's local 8-bit encoding.
    if (files::ReplaceFile(QFile::encodeName(path).toStdString(),
                           std::string_view(content.constData(), static_cast<size_t>(content.size())), &problem))
        return true;
    error = QString::fromStdString(problem.Text());
    return false;
}

// The looked-up heading (key "BugRepErr") is followed by the path and the error text, each on its
// own line.
void reportFileError(QWidget* parent, const QString& path, const QString& error) {
    UserDialogs::current().error(
        parent, LookupMessage(QStringLiteral("The bug report could not be made:"), QStringLiteral("BugRepErr")) +
                    QStringLiteral("\n") + path + QStringLiteral("\n") + error);
}

} // namespace

namespace BugReport {

// The result has the shape "<pretty name> (<kernel type> <kernel version>)".
QString SystemName() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QLatin1Char(')');
}

QString SoundServerLine(const QString& serverName, const QString& serverVersion) {
    // Trimming makes an empty name and version give "none", and a name "X" with an empty version
    // gives "Sound server: X" without a trailing blank.
    const QString server = (serverName + QLatin1Char(' ') + serverVersion).trimmed();
    return QStringLiteral("Sound server: ") + (server.isEmpty() ? QStringLiteral("none") : server);
}

QString ControlTypeName(uint32_t type) {
    // True when every bit of the mask is set in the type.
    const auto hasAll = [type](uint32_t bits) { return (type & bits) == bits; };
    // Exact matches are tested first. Combined types are then checked for mute, mixer and mux in
    // that order, so a type holding both the mute and the mixer bits is named as mute. Volume has
    // no combined case.
    if (type == Mixer::kControlMute)
        return QStringLiteral("MIXERCONTROL_CONTROLTYPE_MUTE");
    if (type == Mixer::kControlVolume)
        return QStringLiteral("MIXERCONTROL_CONTROLTYPE_VOLUME");
    if (type == Mixer::kControlMux)
        return QStringLiteral("MIXERCONTROL_CONTROLTYPE_MUX");
    if (type == Mixer::kControlMixer)
        return QStringLiteral("MIXERCONTROL_CONTROLTYPE_MIXER");
    if (hasAll(Mixer::kControlMute))
        return QStringLiteral("AND ! MIXERCONTROL_CONTROLTYPE_MUTE");
    if (hasAll(Mixer::kControlMixer))
        return QStringLiteral("AND ! MIXERCONTROL_CONTROLTYPE_MIXER");
    if (hasAll(Mixer::kControlMux))
        return QStringLiteral("AND ! MIXERCONTROL_CONTROLTYPE_MUX");
    return {};
}

QByteArray WithoutDeviceAddresses(const QByteArray& line) {
    // Six two-digit hex bytes joined all by '_' (the server's device names)
    // or all by ':' (its properties), standing apart from other hex digits.
    static const QRegularExpression address(
        QStringLiteral("(?<![0-9A-Fa-f])([0-9A-Fa-f]{2}([_:])[0-9A-Fa-f]{2}\\2[0-9A-Fa-f]{2})\\2[0-9A-Fa-f]{2}\\2[0-9A-"
                       "Fa-f]{2}\\2[0-9A-Fa-f]{2}(?![0-9A-Fa-f])"));
    // A line with no address is returned as its own bytes, without a round trip through QString
    // that would replace invalid UTF-8.
    QString text = QString::fromUtf8(line);
    if (!text.contains(address))
        return line;
    // Group 1 keeps the first three bytes and group 2 repeats their separator: "AC:80:0A:12:34:56"
    // becomes "AC:80:0A:XX:XX:XX". Mixed separators or a seventh adjacent hex digit keep a line
    // from matching.
    return text.replace(address, QStringLiteral("\\1\\2XX\\2XX\\2XX")).toUtf8();
}

QList<QByteArray> ReportLines(const Environment& environment, const QList<QByteArray>& configLines,
                              TMyAudioMixer& mixer) {
    // The devices are walked before the header is built, so describeSoundServer is asked after the
    // walk.
    QList<QByteArray> devices;
    for (int m = 0; m < mixer.CountDevices(); ++m)
        deviceLines(devices, mixer, m);
    QList<QByteArray> out;
    out << kStars45;
    out << "PRL InstallDir=" + text(environment.programFolder);
    out << "Windows version: " + text(environment.systemName);
    out << text(environment.describeSoundServer ? environment.describeSoundServer() : environment.soundServer);
    out << kStars45;
    out << configLines;
    out << kBlank << kBlank;
    out << kHashes47;
    out << "Nunmers of sound cards:  " + number(mixer.DeviceCount());
    out << kHashes47;
    out << kBlank;
    out += devices;
    // Masking covers Config.ini's lines and the header as well as the device lines.
    for (QByteArray& line : out)
        line = WithoutDeviceAddresses(line);
    return out;
}

// Each message is looked up by its key with the English text as fallback. The empty QString gives
// a blank line in the body.
QStringList MailLines() {
    return {
        LookupMessage(QStringLiteral("Please, write a bug description (in english, spanish or italian)"),
                      QStringLiteral("BugRep1")),
        QStringLiteral("..."),
        QStringLiteral("..."),
        QString(),
        LookupMessage(QStringLiteral("Please, don't remove the attached file (BugReport.log)"),
                      QStringLiteral("BugRep2")),
        LookupMessage(QStringLiteral("Because have important information for fix any bug"), QStringLiteral("BugRep3")),
    };
}

QString SupportAddress() { return QStringLiteral(PARLORA_SUPPORT_MAIL); }

bool Run(const Environment& environment, TMyAudioMixer& mixer, TAFQuickMail& mail, QWidget* parent) {
    // Found without regard to case, as every other reader of the folder does.
    const QString configPath = ProgramFolder::resolveIn(environment.programFolder, QStringLiteral("Config.ini"));
    QString error;
    const auto configLines = readConfigLines(configPath, error);
    if (!configLines) {
        reportFileError(parent, configPath, error);
        return false;
    }
    // This join relies on programFolder's trailing separator.
    const QString logPath = environment.programFolder + kLogName;
    // Config.ini is read before the log is written, so a missing config leaves no new log. The log
    // is written before the mail is filled, because the mail attaches logPath.
    if (!writeLog(logPath, ReportLines(environment, *configLines, mixer), error)) {
        reportFileError(parent, logPath, error);
        return false;
    }
    mail.ToEmail = QStringList{SupportAddress()};
    mail.Subject = QStringLiteral("Bug Report");
    mail.FileNames = QStringList{logPath};
    mail.TextToSend = MailLines();
    mail.ShowDialog = true;
    // Send's outcome is not checked. Clear resets the component after the hand-over.
    mail.Send();
    mail.Clear();
    return true;
}

} // namespace BugReport
