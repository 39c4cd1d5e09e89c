#pragma once
// A private program folder for one test: a temporary folder holding a copy
// of the shipped files, made the program folder for the test's duration.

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

private:
    QTemporaryDir dir_;
    QString previousFolder_;
};

// The folder where the build laid out the program and its shipped files.
QString runtimeDir();
// The source tree (test fixtures live under tests/).
QString sourceDir();
