#pragma once
// "Configuration" -> "Microphone...": the user picks the recording device
// from the server's list, hears it live on the level bar, and the choice is
// stored for the recorder and the level meter. Devices plugged in or out
// while the dialog is open come and go in the list; the selected one stays,
// marked as not connected, so that OK never stores a choice the user did
// not make.

#include "InputChoice.h"

#include <QDialog>
#include <QHash>

class LevelMeter;
class QLabel;
class QListWidget;
class QProgressBar;

class TFMicrophone : public QDialog {
    Q_OBJECT
public:
    explicit TFMicrophone(QWidget* parent = nullptr);
    ~TFMicrophone() override;

    QListWidget* lbxDevices = nullptr;
    QProgressBar* pbLevel = nullptr;

    // Reads the server's devices again, keeping the selected one.
    void RefreshDevices();
    // The server name of the selected entry (empty: the default).
    QByteArray SelectedName() const;
    // Selects the entry with that server name; false when there is none.
    bool Select(const QByteArray& name);

    void done(int result) override;

private:
    void selectionChanged();
    void showDevices(const QList<InputChoice::Device>& devices, const QByteArray& selected);

    LevelMeter* meter_ = nullptr;
    QLabel* stTitle_ = nullptr;
    QByteArray before_; // the choice when the dialog opened
    // The descriptions of the devices seen while the dialog is open, by
    // server name: an unplugged device is still called by its own.
    QHash<QByteArray, QString> seen_;
};
