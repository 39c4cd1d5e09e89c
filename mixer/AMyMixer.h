#pragma once
// The mixer component: opens one of the mixer devices of a Mixer::Service
// and keeps an image of its structure (destination lines, the source lines
// connected to each, called connections, and the controls of every line),
// with two operations on one line: read its volume and mute or selection
// state, and set them. Volumes are in the control's own units; -1 in an
// argument or result means "none" / "leave alone".

#include "mixer/server/MixerService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// An ordered list of item references; with FreeItem set, the list owns its
// items and hands each one to FreeItem when cleared or destroyed.
template <typename T>
class TPointerList {
public:
    std::function<void(T*)> FreeItem;

    TPointerList() = default;
    TPointerList(const TPointerList&) = delete;
    TPointerList& operator=(const TPointerList&) = delete;
    ~TPointerList() { Clear(); }

    void Add(T* item) { items_.push_back(item); }
    void Clear() {
        std::vector<T*> items;
        items.swap(items_);
        if (FreeItem)
            for (T* item : items)
                FreeItem(item);
    }
    // Null for an index outside the list.
    T* Items(int index) const { return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr; }
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<T*> items_;
};

class TMyAudioMixer;

// The control records of one line, as the service gave them, in one block.
class TMixerControls {
public:
    // Asks the service for every control of the line; empty on refusal.
    TMixerControls(Mixer::Service& service, int device, const Mixer::Line& line);
    const Mixer::Control* Items(int index) const { return list_.Items(index); }
    int Count() const { return list_.Count(); }

private:
    std::vector<Mixer::Control> block_;
    TPointerList<Mixer::Control> list_;
};

class TMixerConnection {
public:
    TMixerConnection(TMyAudioMixer& mixer, const Mixer::Line& line);
    TMyAudioMixer& mixer() const { return mixer_; }
    const Mixer::Line& Line() const { return line_; }
    const TMixerControls& Controls() const { return controls_; }

private:
    TMyAudioMixer& mixer_;
    Mixer::Line line_;
    TMixerControls controls_;
};

class TMixerConnections {
public:
    explicit TMixerConnections(TMyAudioMixer& mixer);
    void Add(TMixerConnection* connection) { list_.Add(connection); }
    TMixerConnection* Items(int index) const { return list_.Items(index); }
    int Count() const { return list_.Count(); }

private:
    TMyAudioMixer& mixer_;
    TPointerList<TMixerConnection> list_;
};

class TMixerDestination {
public:
    // Builds the destination's connections, then its controls.
    TMixerDestination(TMyAudioMixer& mixer, const Mixer::Line& line);
    TMyAudioMixer& mixer() const { return mixer_; }
    const Mixer::Line& Line() const { return line_; }
    const TMixerControls& Controls() const { return *controls_; }
    const TMixerConnections& Connections() const { return connections_; }

private:
    TMyAudioMixer& mixer_;
    Mixer::Line line_;
    TMixerConnections connections_;
    std::unique_ptr<TMixerControls> controls_;
};

class TMixerDestinations {
public:
    TMixerDestinations();
    void Add(TMixerDestination* destination) { list_.Add(destination); }
    TMixerDestination* Items(int index) const { return list_.Items(index); }
    int Count() const { return list_.Count(); }

private:
    TPointerList<TMixerDestination> list_;
};

// What QueryLineVolume reports about a line.
struct LineVolume {
    int LeftVolume = -1;
    int RightVolume = -1;
    int Mute = -1;
    bool Stereo = false;
    bool Disabled = true;
    bool MuteDisabled = true;
    bool MuteIsSelect = false;
};

class TMyAudioMixer : public QObject {
    Q_OBJECT
public:
    using TMixerChange = std::function<void(QObject* Sender, int MixerH, int ID)>;

    // Opens device 0 when the service has one.
    explicit TMyAudioMixer(Mixer::Service& service, QObject* owner = nullptr);
    ~TMyAudioMixer() override;

    int MixerId() const { return mixerId_; }
    void SetMixerId(int device);
    void ReleaseDevice();

    QString ProductName() const { return productName_; }
    QString Manufacturer() const { return manufacturer_; }
    uint16_t ProductId() const { return productId_; }
    uint32_t DriverVersion() const { return driverVersion_; }
    int NumberOfLine() const { return numberOfLine_; }
    // The number of devices as last counted: at each open, since a USB or
    // Bluetooth headset may come or go while the program runs.
    int DeviceCount() const { return deviceCount_; }
    // Asks the service for the number of devices it has now.
    int CountDevices();

    TMixerDestinations& Destinations() { return *destinations_; }

    // connection -1: the destination line itself. False only when the
    // destination index names no destination.
    bool QueryLineVolume(int destination, int connection, LineVolume& out);
    // -1 leaves a value alone; rightVolume -1 takes leftVolume.
    bool ApplyLineVolume(int destination, int connection, int leftVolume, int rightVolume, int mute);

    TMixerChange OnLineChange;
    TMixerChange OnControlChange;

    Mixer::Service& service() const { return service_; }

private:
    void buildImage();
    bool querySelection(const TMixerDestination& destination, const TMixerConnection& connection, LineVolume& out);
    void queryLine(const Mixer::Line& line, const TMixerControls& controls, LineVolume& out);
    void applySelection(const TMixerDestination& destination, const TMixerConnection& connection, int mute,
                        bool& muteDone);
    void applyLine(const Mixer::Line& line, const TMixerControls& controls, int left, int right, int mute,
                   bool& volumeDone, bool& muteDone);
    // The item position of a connection in a MUX control's texts, or -1.
    static int itemPosition(const std::vector<Mixer::ListText>& texts, uint32_t channels, uint32_t items,
                            uint32_t lineId);

    Mixer::Service& service_;
    int deviceCount_ = 0;
    int mixerId_ = -1;
    bool open_ = false;
    QString productName_;
    QString manufacturer_;
    uint16_t productId_ = 0;
    uint32_t driverVersion_ = 0;
    int numberOfLine_ = 0;
    std::unique_ptr<TMixerDestinations> destinations_;
};
