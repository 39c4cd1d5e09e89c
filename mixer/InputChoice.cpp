#include "InputChoice.h"

#include "i18n/IniLang.h"
#include "sound/pulse/AudioServer.h"

namespace {
const QString kSection = QStringLiteral("Controls");
const QString kKey = QStringLiteral("InputDevice");
} // namespace

namespace InputChoice {

QList<Device> Choices(const SoundServer::Image& image) {
    QList<Device> choices = {{QByteArray(), DefaultEntryText()}};
    for (const SoundServer::Device& source : image.sources)
        if (!source.monitor)
            choices.append(
                {source.name, source.description.isEmpty() ? QString::fromUtf8(source.name) : source.description});
    return choices;
}

QByteArray Stored(const IniFile& config) { return config.readString(kSection, kKey, QString()).toUtf8(); }

bool Store(IniFile config, const QByteArray& name) {
    return config.writeString(kSection, kKey, QString::fromUtf8(name));
}

void Apply(const IniFile& config) { AudioServer::setPreferredInput(Stored(config)); }

QString GoneNotice() {
    return LookupMessage(QStringLiteral("The chosen microphone is not connected: recording from the default one."),
                         QStringLiteral("MicGone"));
}

QString DefaultEntryText() {
    return LookupMessage(QStringLiteral("Default microphone of the system"), QStringLiteral("MicDefault"));
}

} // namespace InputChoice
