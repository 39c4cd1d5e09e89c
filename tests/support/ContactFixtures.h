#pragma once
// A photo address book for tests: contacts "Name 1" ... "Name n" with the
// addresses c1@example.org ... and a photo each ("Photo1.jpg" ...), of a
// colour of their own, in a program folder's "PRL-Photo".

#include "addressbook/storage/mlb2.h"
#include "support/TestFolder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

// programFolder: with a trailing '/'.
inline void WriteContacts(const QString& programFolder, int contacts) {
    TMlb2 table;
    for (const char* field : {"Foto", "Name", "Email"})
        table.AddField(field);
    for (int i = 1; i <= contacts; ++i) {
        const QString photo = QStringLiteral("Photo%1.jpg").arg(i);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
        ASSERT_TRUE(picture.save(programFolder + "PRL-Photo/" + photo, "JPEG", 100));
        table.AddRow();
        table.SetField("Foto", photo.toStdString());
        table.SetField("Name", "Name " + std::to_string(i));
        table.SetField("Email", "c" + std::to_string(i) + "@example.org");
    }
    ASSERT_TRUE(table.SaveToFile((programFolder + "PRL-Photo/ADataBase.mlb").toStdString()));
}

inline void WriteContacts(const TestFolder& folder, int contacts) { WriteContacts(folder.path(), contacts); }
