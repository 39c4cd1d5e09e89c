#pragma once
// The audio mixer service the mixer component is written against: the
// records and operations of the classic mixer interface (devices, their
// destination and source lines, the lines' controls, control values and
// list texts), with that interface's constants. ServerMixer provides it
// over the sound server.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Mixer {

// Component types of lines.
constexpr uint32_t kDstUndefined = 0;
constexpr uint32_t kDstSpeakers = 4;
constexpr uint32_t kDstWaveIn = 7;
constexpr uint32_t kSrcUndefined = 0x1000;
constexpr uint32_t kSrcDigital = 0x1001;
constexpr uint32_t kSrcLine = 0x1002;
constexpr uint32_t kSrcMicrophone = 0x1003;
constexpr uint32_t kSrcTelephone = 0x1006;
constexpr uint32_t kSrcWaveOut = 0x1008;
constexpr uint32_t kSrcAuxiliary = 0x1009;
constexpr uint32_t kSrcAnalog = 0x100A;
// Target types.
constexpr uint32_t kTargetUndefined = 0;
constexpr uint32_t kTargetWaveOut = 1;
constexpr uint32_t kTargetWaveIn = 2;
// Control types and flags.
constexpr uint32_t kControlVolume = 0x50030001;
constexpr uint32_t kControlMute = 0x20010002;
constexpr uint32_t kControlMux = 0x70010001;
constexpr uint32_t kControlMixer = 0x71010001;
constexpr uint32_t kControlUniform = 1;
constexpr uint32_t kControlMultiple = 2;
constexpr uint32_t kControlDisabled = 0x80000000;
// The full scale of a volume control.
constexpr uint32_t kVolumeMaximum = 65535;

struct Caps {
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vDriverVersion = 0;
    QString szPname; // up to 31 characters
    uint32_t cDestinations = 0;
};

struct Target {
    uint32_t dwType = kTargetUndefined;
    QString szPname; // up to 31 characters
};

struct Line {
    uint32_t dwDestination = 0;
    uint32_t dwSource = 0;
    uint32_t dwLineID = 0;
    uint32_t dwComponentType = 0;
    uint32_t cChannels = 0;
    uint32_t cConnections = 0;
    uint32_t cControls = 0;
    QString szName; // up to 63 characters
    Target target;
};

struct Control {
    uint32_t dwControlID = 0;
    uint32_t dwControlType = 0;
    uint32_t fdwControl = 0;
    uint32_t cMultipleItems = 0;
    QString szName;
};

struct ListText {
    uint32_t dwParam1 = 0; // the line ID of the item's source line
    uint32_t dwParam2 = 0;
    QString szName;
};

// The operations; a refused request gives nothing (or false). Values are
// laid out as the classic interface lays them: for each item, one value
// per channel; a control without items has one value per channel.
class Service : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int deviceCount() = 0;
    virtual bool open(int device) = 0;
    virtual void close(int device) = 0;
    virtual std::optional<Caps> caps(int device) = 0;
    virtual std::optional<Line> destination(int device, uint32_t destination) = 0;
    virtual std::optional<Line> source(int device, uint32_t destination, uint32_t source) = 0;
    virtual std::optional<std::vector<Control>> controls(int device, uint32_t lineId) = 0;
    virtual std::optional<std::vector<uint32_t>> values(int device, uint32_t controlId, uint32_t channels,
                                                        uint32_t items) = 0;
    virtual std::optional<std::vector<ListText>> listTexts(int device, uint32_t controlId, uint32_t channels,
                                                           uint32_t items) = 0;
    virtual bool setValues(int device, uint32_t controlId, uint32_t channels, uint32_t items,
                           const std::vector<uint32_t>& values) = 0;

signals:
    // Something about a line (it came or went) or about a control (its
    // value) changed on an open device.
    void lineChanged(int device, uint32_t lineId);
    void controlChanged(int device, uint32_t controlId);
};

} // namespace Mixer
