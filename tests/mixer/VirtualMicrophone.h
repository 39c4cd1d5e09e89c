#pragma once
// Virtual microphones on the test sound server (scripts/test-audio.sh):
// a null sink NAME"feed" whose monitor is remapped into a source NAME with
// the given properties. What is played into the feed sink is what the
// microphone hears. Unloaded when the object goes.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace virtualmic {

inline QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class VirtualMicrophone {
public:
    // properties: "key=value key=value", without quotes.
    VirtualMicrophone(const QString& name, const QString& properties) : name_(name) {
        feedModule_ = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=%1feed").arg(name),
                             QStringLiteral("sink_properties=device.description=%1Feed").arg(name)});
        sourceModule_ = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                               QStringLiteral("source_name=") + name, QStringLiteral("master=%1feed.monitor").arg(name),
                               QStringLiteral("channels=2"), QStringLiteral("source_properties='%1'").arg(properties)});
    }
    ~VirtualMicrophone() { unload(); }
    VirtualMicrophone(const VirtualMicrophone&) = delete;
    VirtualMicrophone& operator=(const VirtualMicrophone&) = delete;

    bool loaded() const { return !feedModule_.isEmpty() && !sourceModule_.isEmpty(); }
    QString name() const { return name_; }
    QString feedSink() const { return name_ + QStringLiteral("feed"); }
    void unload() {
        for (QString* module : {&sourceModule_, &feedModule_}) {
            if (!module->isEmpty())
                pactl({QStringLiteral("unload-module"), *module});
            module->clear();
        }
    }

private:
    QString name_;
    QString feedModule_;
    QString sourceModule_;
};

} // namespace virtualmic
