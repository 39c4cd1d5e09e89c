// The real file dialogs as the user meets them: the folder they open in, a
// name field that holds only the name given, the file types given, and room
// for the columns of the file list.
#include "platform/widgets/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct SeenDialog {
    bool shown = false;
    QString folder;
    QString typedName;
    QStringList filters;
    QFileDialog::ViewMode viewMode = QFileDialog::List;
    int columnsRight = 0; // where the last column of the file list ends
    int listWidth = 0;    // the room the file list has
};

// Runs a command that opens a file dialog, looks at the dialog once it is
// on screen, and cancels it.
SeenDialog inspectFileDialog(const std::function<void()>& open) {
    SeenDialog seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer.stop();
        seen.shown = true;
        seen.folder = QDir::cleanPath(dialog->directory().absolutePath());
        if (const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.typedName = name->text();
        seen.filters = dialog->nameFilters();
        seen.viewMode = dialog->viewMode();
        if (const auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            const QHeaderView* header = list->header();
            const int last = header->logicalIndex(header->count() - 1);
            seen.columnsRight = header->sectionViewportPosition(last) + header->sectionSize(last);
            seen.listWidth = list->viewport()->width();
        }
        dialog->reject();
    });
    timer.start();
    open();
    return seen;
}

TEST(FileDialogs, OpenInAnExistingFolderWithTheirTypesAndColumnsInView) {
    QTemporaryDir scratch;
    const QString base = QDir::cleanPath(scratch.path());
    const QString home = QDir::cleanPath(QDir::homePath());
    const QStringList types = {QStringLiteral("Pictures (*.jpg *.png)")};
    const struct Case {
        const char* what;
        bool save;
        QString wanted;
        QString fileName; // save dialogs only
        QString folder;
    } cases[] = {
        {"a missing pictures folder", false, base + QStringLiteral("/Pictures"), QString(), base},
        {"a folder on a disk that is gone", true, base + QStringLiteral("/disk/messages"), QStringLiteral("PLO_1.wav"),
         base},
        {"no folder for an archive", true, QString(), QStringLiteral("Backup.plo"), home},
        {"no folder for an archive to restore", false, QString(), QString(), home},
        {"an existing folder", false, base, QString(), base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeenDialog seen = inspectFileDialog([&c, &types] {
            if (c.save) {
                SaveDialogSetup setup;
                setup.filters = types;
                setup.initialFolder = c.wanted;
                setup.fileName = c.fileName;
                UserDialogs::current().askSaveFileName(nullptr, setup);
            } else {
                OpenDialogSetup setup;
                setup.filters = types;
                setup.initialFolder = c.wanted;
                UserDialogs::current().askOpenFileName(nullptr, setup);
            }
        });
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.folder, c.folder);
        EXPECT_EQ(seen.typedName, c.fileName);
        EXPECT_EQ(seen.filters, types);
        EXPECT_EQ(seen.viewMode, QFileDialog::Detail) << "sizes and dates in view";
        EXPECT_GT(seen.listWidth, 0);
        EXPECT_LE(seen.columnsRight, seen.listWidth) << "name, size, type and date are not cut off";
    }
}

} // namespace
