#include "TestFolder.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString runtimeDir() { return QStringLiteral(PARLORA_RUNTIME_DIR); }
QString sourceDir() { return QStringLiteral(PARLORA_SOURCE_DIR); }

TestFolder::TestFolder(bool withShippedFiles) : previousFolder_(ProgramFolder::path()) {
    if (withShippedFiles)
        ProgramFolder::seed(runtimeDir(), dir_.path());
    ProgramFolder::setPath(dir_.path());
    ProgramFolder::makeCurrent();
}

TestFolder::~TestFolder() {
    if (!previousFolder_.isEmpty())
        ProgramFolder::setPath(previousFolder_);
    QDir::setCurrent(QDir::tempPath());
}

QString TestFolder::path() const { return QDir(dir_.path()).absolutePath() + u'/'; }

bool TestFolder::write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(file(name)).absolutePath());
    QFile f(file(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray TestFolder::read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
