#pragma once
// A private program folder for one test: a temporary folder holding a copy
// of the shipped files (the help pages linked, not copied), made the
// program folder for the test's duration.
// The user's state folder ($XDG_STATE_HOME) is a private one beside it for
// as long, so that what one test leaves there (a take's journal, the list
// of the program's own files) never reaches another.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestFolder {
public:
    // withShippedFiles: copy Config.ini, 00.Wav, Languages/, ... into it.
    explicit TestFolder(bool withShippedFiles = true);
    ~TestFolder();

    QString path() const; // with a trailing '/'
    QString file(const QString& name) const { return path() + name; }
    bool write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    // The private state folder, with a trailing '/'.
    QString stateFolder() const;

private:
    QTemporaryDir dir_;
    QString previousFolder_;
    QTemporaryDir state_;
    QByteArray previousState_;
    bool stateWasSet_ = false;
};

// The folder where the build laid out the program and its shipped files.
QString runtimeDir();
// The source tree (test fixtures live under tests/).
QString sourceDir();
