/*
 * Builds the microphone list offered to the user from an image of the sound server, and reads,
 * writes and applies the chosen input's name under Controls/InputDevice of an ini file. The first
 * entry, with an empty name, stands for the system default and names the current default source
 * when the image has one. Monitor sources are left out. A kept choice that is no longer in the
 * image is appended and marked not connected, so the user still sees it. Texts come from
 * LookupMessage with an English text and a key.
 */
#include "InputChoice.h"

#include "i18n/IniLang.h"
#include "sound/pulse/AudioServer.h"

namespace {
const QString kSection = QStringLiteral("Controls");
const QString kKey = QStringLiteral("InputDevice");
} // namespace

namespace InputChoice {

namespace {

// A device as the user knows it: its description, or its name where it has none.
QString describe(const QByteArray& name, const QString& description) {
    return description.isEmpty() ? QString::fromUtf8(name) : description;
}

} // namespace

// For example, sources A and monitor M with kept name B absent give three entries: the default, A,
// and B marked not connected.
QList<Device> Choices(const SoundServer::Image& image, const Device& kept) {
    const SoundServer::Device* current = image.find(SoundServer::DeviceKind::Source, image.defaultSource);
    QList<Device> choices = {
        {QByteArray(), current ? DefaultEntryText(describe(current->name, current->description)) : DefaultEntryText()}};
    for (const SoundServer::Device& source : image.sources)
        if (!source.monitor)
            choices.append({source.name, describe(source.name, source.description)});
    // The kept choice is appended only when it has a name and is absent, so a present device is
    // never listed twice.
    if (!kept.name.isEmpty() && !image.find(SoundServer::DeviceKind::Source, kept.name))
        choices.append({kept.name, NotConnectedText(describe(kept.name, kept.description))});
    return choices;
}

// Empty when nothing is stored, which selects the default entry.
QByteArray Stored(const IniFile& config) { return config.readString(kSection, kKey, QString()).toUtf8(); }

bool Store(IniFile config, const QByteArray& name) {
    return config.writeString(kSection, kKey, QString::fromUtf8(name));
}

// The stored name goes to the audio server as is, including an empty one.
void Apply(const IniFile& config) { AudioServer::setPreferredInput(Stored(config)); }

QString GoneNotice() {
    return LookupMessage(QStringLiteral("The chosen microphone is not connected: recording from the default one."),
                         QStringLiteral("MicGone"));
}

QString DefaultEntryText() {
    return LookupMessage(QStringLiteral("Default microphone of the system"), QStringLiteral("MicDefault"));
}

QString DefaultEntryText(const QString& currentDevice) {
    return LookupMessage(QStringLiteral("Default microphone of the system: %1"), QStringLiteral("MicDefaultIs"))
        .arg(currentDevice);
}

QString NotConnectedText(const QString& description) {
    return LookupMessage(QStringLiteral("%1 (not connected)"), QStringLiteral("MicNotConnected")).arg(description);
}

} // namespace InputChoice
