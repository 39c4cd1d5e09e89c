// vCard files in the user's local contact folders: KDE's local address book
// ("contacts") and the folder KDE's people list reads ("kpeoplevcard").
#include "AddressBookReader.h"
#include "VCardContacts.h"
#include "platform/XdgFolders.h"

#include <QDirIterator>

namespace {

const char* const kFolders[] = {"/contacts", "/kpeoplevcard"};

class ContactFolderReader final : public AddressBookReader {
public:
    AddressBookContents read() const override {
        AddressBookContents contents;
        for (const char* folder : kFolders) {
            QDirIterator files(XdgFolders::dataHome() + QLatin1String(folder),
                               {QStringLiteral("*.vcf"), QStringLiteral("*.vcard")},
                               QDir::Files | QDir::Readable | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext())
                contents.append(readVCardFile(files.next()));
        }
        return contents;
    }
};

} // namespace

std::unique_ptr<AddressBookReader> makeContactFolderReader() { return std::make_unique<ContactFolderReader>(); }
