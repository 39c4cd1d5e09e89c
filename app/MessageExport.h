#pragma once
// The compressed message as a file that other programs take: dragged out of
// the main window's display, or copied with File > Copy message and pasted
// into a web mail, a chat or a folder. The file lives in the outbox, which
// is cleared of week-old copies, under the name a saved message gets:
// "PLO_" + time stamp + the codec's extension.

#include <QString>

#include <functional>
#include <optional>

class MessageExport {
public:
    // Compresses the take now: the compressed file, or nothing when there
    // is no take or the compression failed (and was told).
    using Compress = std::function<std::optional<QString>()>;

    // A message of the current take was compressed (saved or sent): a copy
    // of it is what later drags and copies give.
    void remember(const QString& compressedFile);
    // The take changed: the earlier message no longer matches it.
    void forget();
    // The file for another program: the remembered copy, else the take
    // compressed now and remembered (the compressed file itself stays where
    // the job left it, as after a cancelled save).
    std::optional<QString> file(const Compress& compress);

private:
    QString copy_;
};
