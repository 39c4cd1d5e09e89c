/*
 * Builds the microphone dialog: a list of input choices from the sound server, a level bar fed by
 * a LevelMeter, and OK and Cancel buttons. RefreshDevices rebuilds the list whenever the server
 * reports a source added or removed, carrying the current selection over. Each new selection
 * becomes the preferred input at once, so the meter listens to it. done() either stores the
 * selection in Config.ini and keeps it as the preferred input, or restores the input that was
 * preferred when the dialog opened.
 */
#include "UMicrophone.h"

#include "i18n/IniLang.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowHints.h"
#include "sound/LevelMeter.h"
#include "sound/pulse/AudioServer.h"
#include "sound/pulse/PulseServer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Resolved afresh against the program's folder on each call.
IniFile config() { return IniFile(ProgramFolder::resolve(QStringLiteral("Config.ini"))); }
} // namespace

TFMicrophone::TFMicrophone(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FMicrophone"));
    WindowHints::Dialog(this);
    setWindowTitle(LookupMessage(QStringLiteral("Microphone"), QStringLiteral("MicDlgTitle")));
    auto* column = new QVBoxLayout(this);
    stTitle_ = new QLabel(LookupMessage(QStringLiteral("Record from:"), QStringLiteral("MicDlgLabel")), this);
    lbxDevices = new QListWidget(this);
    lbxDevices->setObjectName(QStringLiteral("lbxDevices"));
    pbLevel = new QProgressBar(this);
    pbLevel->setObjectName(QStringLiteral("pbLevel"));
    pbLevel->setRange(0, 100);
    pbLevel->setTextVisible(false);
    pbLevel->setAccessibleName(LookupMessage(QStringLiteral("Input level"), QStringLiteral("MicLevel")));
    // Screen readers call the list by its caption.
    lbxDevices->setAccessibleName(stTitle_->text());
    lbxDevices->setAccessibleDescription(LookupMessage(
        QStringLiteral("The microphones of this computer; the level bar below shows what the selected one hears"),
        QStringLiteral("MicListDesc")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setAccessibleDescription(LookupMessage(QStringLiteral("Records from the selected microphone from now on"),
                                                 QStringLiteral("MicOkDesc")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setAccessibleDescription(LookupMessage(QStringLiteral("Closes the window and keeps the microphone you had"),
                                                 QStringLiteral("MicCancelDesc")));
    column->addWidget(stTitle_);
    column->addWidget(lbxDevices);
    column->addWidget(pbLevel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    meter_ = new LevelMeter(this);
    connect(meter_, &LevelMeter::level, pbLevel, &QProgressBar::setValue);
    // Only source reports that are not mere control changes, such as volume or mute, rebuild the
    // list.
    auto* events = new PulseServer::Events(this);
    connect(events, &PulseServer::Events::deviceChanged, this,
            [this](SoundServer::DeviceKind kind, uint32_t, bool controlOnly) {
                if (kind == SoundServer::DeviceKind::Source && !controlOnly)
                    RefreshDevices();
            });

    // Read before the first RefreshDevices, which starts from it while the list is still empty,
    // and kept for Cancel.
    before_ = AudioServer::preferredInput();
    RefreshDevices();
    // Connected after the first fill. The explicit call then starts the meter on the initial
    // selection, since showDevices blocks the list's signals.
    connect(lbxDevices, &QListWidget::currentRowChanged, this, &TFMicrophone::selectionChanged);
    selectionChanged();
}

// Stops the meter. meter_ is a child of the dialog and is deleted with it afterwards.
TFMicrophone::~TFMicrophone() { meter_->setActive(false); }

void TFMicrophone::showDevices(const QList<InputChoice::Device>& devices, const QByteArray& selected) {
    // Signals are blocked so that clearing and refilling do not fire selectionChanged for every
    // row passed through; the caller decides whether the selection really changed.
    const QSignalBlocker quiet(lbxDevices);
    lbxDevices->clear();
    for (const InputChoice::Device& device : devices) {
        auto* item = new QListWidgetItem(device.description, lbxDevices);
        item->setData(Qt::UserRole, device.name);
    }
    // When the wanted name is not in the list, the first row, the server's default, is taken.
    if (!Select(selected))
        lbxDevices->setCurrentRow(0);
}

void TFMicrophone::RefreshDevices() {
    // On the first call the list is empty and the choice from before_ is kept; on later calls the
    // current entry is kept.
    const QByteArray selected = lbxDevices->count() > 0 ? SelectedName() : before_;
    // A failed read is treated as a server with no devices.
    const SoundServer::Image image = PulseServer::readImage().value_or(SoundServer::Image{});
    // seen_ only grows, so a device unplugged while the dialog is open keeps the description it
    // had. A kept name that was never seen gets an empty description.
    for (const SoundServer::Device& source : image.sources)
        if (!source.description.isEmpty())
            seen_.insert(source.name, source.description);
    showDevices(InputChoice::Choices(image, {selected, seen_.value(selected)}), selected);
    // Needed because signals were blocked: the meter restarts only when the selection ended on
    // another name.
    if (SelectedName() != selected)
        selectionChanged();
}

QByteArray TFMicrophone::SelectedName() const {
    const QListWidgetItem* item = lbxDevices->currentItem();
    return item ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}

bool TFMicrophone::Select(const QByteArray& name) {
    for (int row = 0; row < lbxDevices->count(); ++row) {
        // The first row with that name wins. The default entry carries an empty name, so an empty
        // name selects it.
        if (lbxDevices->item(row)->data(Qt::UserRole).toByteArray() == name) {
            lbxDevices->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void TFMicrophone::selectionChanged() {
    // The level bar listens to the selected device: the meter follows the
    // preferred input, which the dialog sets while it is open.
    AudioServer::setPreferredInput(SelectedName());
    // The meter is switched off and on again so that it opens the new preferred input. The bar is
    // zeroed in between so that the old device's level is not shown.
    meter_->setActive(false);
    pbLevel->setValue(0);
    meter_->setActive(true);
}

void TFMicrophone::done(int result) {
    // Stopped first, before the preferred input changes under it.
    meter_->setActive(false);
    if (result == QDialog::Accepted) {
        const QByteArray chosen = SelectedName();
        // A failed store is reported, but the choice still becomes the preferred input for this
        // run.
        if (!InputChoice::Store(config(), chosen))
            UserDialogs::current().error(this,
                                         LookupMessage(QStringLiteral("The choice could not be stored in Config.ini."),
                                                       QStringLiteral("MicNotStored")));
        AudioServer::setPreferredInput(chosen);
    } else {
        // Cancel, Escape or closing the window restores the input that was preferred when the
        // dialog opened.
        AudioServer::setPreferredInput(before_);
    }
    QDialog::done(result);
}
