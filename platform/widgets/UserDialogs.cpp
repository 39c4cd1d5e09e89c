#include "UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kPreviewSide = 200;

// A pane at the right of the dialog's own widgets that shows the picture of
// the file under the cursor, decoded at the pane's size.
void AddPicturePreview(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("picturePreview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const qreal ratio = preview->devicePixelRatioF();
        const QSize side = QSize(kPreviewSide, kPreviewSide) * ratio;
        if (reader.size().isValid())
            reader.setScaledSize(reader.size().scaled(side, Qt::KeepAspectRatio).boundedTo(reader.size()));
        QPixmap picture = QPixmap::fromImage(reader.read());
        picture.setDevicePixelRatio(ratio);
        preview->setPixmap(picture);
    });
}

// The folder a file dialog opens in: the wanted one, or where it is missing
// (a "Pictures" folder the desktop never made, a save folder on a removed
// disk) the nearest folder above it that exists; the home folder when none
// is wanted. A missing folder handed to the dialog would end up as a file
// name in its name field.
QString DialogStartFolder(const QString& wanted) {
    if (wanted.isEmpty())
        return QDir::homePath();
    QDir folder(QDir::cleanPath(QDir(wanted).absolutePath()));
    while (!folder.exists() && !folder.isRoot())
        folder.setPath(QDir::cleanPath(folder.absoluteFilePath(QStringLiteral(".."))));
    return folder.exists() ? folder.absolutePath() : QDir::homePath();
}

// The room the dialog's views need, in average character widths and line
// heights: a file name of about 40 characters, its size, type and date, and
// the list of places; some 20 files in view.
constexpr int kDialogColumns = 110;
constexpr int kDialogLines = 26;

// The size a file dialog opens with: room for the columns of its detail
// view (name, size, type, date) beside the list of places, in the dialog's
// font, within the screen's available area.
QSize FileDialogSize(const QFontMetrics& metrics, const QSize& available) {
    QSize size(metrics.averageCharWidth() * kDialogColumns, metrics.lineSpacing() * kDialogLines);
    if (available.isValid())
        size = size.boundedTo(available);
    return size;
}

// Starts the dialog in its folder, with its files' sizes and dates in view.
void PlaceFileDialog(QFileDialog& dialog, const QString& initialFolder) {
    dialog.setDirectory(DialogStartFolder(initialFolder));
    dialog.setViewMode(QFileDialog::Detail);
    const QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize();
    dialog.resize(FileDialogSize(dialog.fontMetrics(), available));
}

class MessageBoxDialogs final : public UserDialogs {
public:
    void message(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
    void error(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    }
    Answer askYesNo(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QApplication::applicationName(), text) == QMessageBox::Yes ? Answer::Yes
                                                                                                        : Answer::No;
    }
    int askChoice(QWidget* parent, const QString& text, const QStringList& buttons, int safe) override {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::NoButton, parent);
        QList<QPushButton*> added;
        for (const QString& caption : buttons)
            added.append(
                box.addButton(caption, added.size() == safe ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
        if (safe >= 0 && safe < added.size()) {
            box.setDefaultButton(added[safe]);
            box.setEscapeButton(added[safe]);
        }
        box.exec();
        const int chosen = static_cast<int>(added.indexOf(static_cast<QPushButton*>(box.clickedButton())));
        return chosen >= 0 ? chosen : safe;
    }
    Answer askOkCancel(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QApplication::applicationName(), text,
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok
                   ? Answer::Ok
                   : Answer::Cancel;
    }
    QString askSaveFileName(QWidget* parent, const SaveDialogSetup& setup) override {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(setup.filters);
        if (setup.selectedFilter >= 1 && setup.selectedFilter <= setup.filters.size())
            dialog.selectNameFilter(setup.filters[setup.selectedFilter - 1]);
        dialog.setDefaultSuffix(setup.defaultSuffix);
        PlaceFileDialog(dialog, setup.initialFolder);
        dialog.selectFile(setup.fileName);
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QDir::cleanPath(dialog.selectedFiles().constFirst());
    }
    QString askOpenFileName(QWidget* parent, const OpenDialogSetup& setup) override {
        QFileDialog dialog(parent, setup.title);
        PlaceFileDialog(dialog, setup.initialFolder);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(setup.filters);
        dialog.setSizeGripEnabled(true);
        if (setup.previewPictures)
            AddPicturePreview(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QDir::cleanPath(dialog.selectedFiles().constFirst());
    }
};

UserDialogs* g_installed = nullptr;

} // namespace

UserDialogs& UserDialogs::current() {
    static MessageBoxDialogs real;
    return g_installed ? *g_installed : real;
}

void UserDialogs::install(UserDialogs* dialogs) { g_installed = dialogs; }
