// The address book window with a large table costs what it costs with a
// small one: only the page shown reads its photos. Times opening the window
// (table loaded, first page drawn) with 10 and with 1,000 contacts, and
// turning a page forward and back with 20 and with 1,000 contacts (20: the
// smallest book with two full pages). Every contact has a photo of its own,
// 400 x 300 like the photos the contact editor stores.
//
// usage: bench_addressbook_window [Google Benchmark options]
#include "addressbook/UAddressBook.h"
#include "addressbook/storage/mlb2.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

// A program folder whose photo folder holds the given number of contacts.
class BookFolder {
public:
    explicit BookFolder(int contacts) {
        const QString photos = dir_.filePath(QStringLiteral("PRL-Photo"));
        QDir().mkpath(photos);
        QImage empty(120, 120, QImage::Format_RGB32);
        empty.fill(Qt::white);
        empty.save(photos + QStringLiteral("/empty.jpg"), "JPEG", 100);
        TMlb2 table;
        for (const char* field : {"Foto", "Name", "Email"})
            table.AddField(field);
        for (int i = 1; i <= contacts; ++i) {
            const QString photo = QStringLiteral("Photo%1.jpg").arg(i);
            QImage picture(400, 300, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            picture.save(photos + u'/' + photo, "JPEG", 100);
            table.AddRow();
            table.SetField("Foto", photo.toStdString());
            table.SetField("Name", "Contact number " + std::to_string(i));
            table.SetField("Email", "contact" + std::to_string(i) + "@example.org");
        }
        table.SaveToFile((photos + QStringLiteral("/ADataBase.mlb")).toStdString());
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

BookFolder& FolderWith(int contacts) {
    static std::map<int, std::unique_ptr<BookFolder>> folders;
    auto& folder = folders[contacts];
    if (!folder)
        folder = std::make_unique<BookFolder>(contacts);
    return *folder;
}

void OpenWindow(benchmark::State& state) {
    ProgramFolder::setPath(FolderWith(static_cast<int>(state.range(0))).path());
    TFAddressBook window;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    for (auto _ : state) {
        window.show();
        window.hide();
    }
    if (window.Pages().Shown()[9].row != 10)
        state.SkipWithError("the first page is not full");
}

void TurnPage(benchmark::State& state) {
    ProgramFolder::setPath(FolderWith(static_cast<int>(state.range(0))).path());
    TFAddressBook window;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    for (auto _ : state) {
        window.xpbtNext->click();
        window.xpbtPrevious->click();
    }
    if (window.Pages().Page() != 1 || !window.xpbtNext->isEnabled())
        state.SkipWithError("paging went wrong");
}

BENCHMARK(OpenWindow)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(TurnPage)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
