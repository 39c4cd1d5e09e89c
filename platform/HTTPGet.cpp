#include "HTTPGet.h"

#include "QtSafeFile.h"

#include <QFile>
#include <QMetaObject>

#include <curl/curl.h>

#include <functional>
#include <mutex>

namespace {

// A server that stops answering for this long is given up on.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStalledSeconds = 60;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHeaders {
    curl_slist* list = nullptr;
    ~CurlHeaders() { curl_slist_free_all(list); }
    void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

bool isSuccess(long status) { return status >= 200 && status <= 299; }

} // namespace

// What the worker needs, copied when the transfer starts, so that the
// caller may change the fields while it runs.
struct THTTPGet::Transfer {
    QByteArray url;
    QString fileName;
    QByteArray accept;
    QByteArray agent;
    bool useCache = false;
    quint64 generation = 0;
    std::atomic<bool> cancelled{false};
};

namespace {

// The state of one running request, shared with libcurl's callbacks.
struct Receiver {
    CURL* curl = nullptr;
    files::ReplacementFile* file = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::function<void(qint64, qint64)> progress;
    qint64 total = -1;
    qint64 received = 0;
    QString failure;

    // The status line and headers are in when the first block arrives.
    bool acceptHeaders() {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (!isSuccess(status)) {
            failure = QStringLiteral("the server answered with status %1").arg(status);
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length < 0) {
            failure = QStringLiteral("the server announced no length");
            return false;
        }
        if (length > THTTPGet::MaxBodySize) {
            failure = QStringLiteral("the answer is larger than %1 bytes").arg(THTTPGet::MaxBodySize);
            return false;
        }
        total = length;
        return true;
    }

    size_t block(const char* data, size_t size) {
        if (cancelled->load())
            return 0;
        if (total < 0 && !acceptHeaders())
            return 0;
        if (received + qint64(size) > total) {
            failure = QStringLiteral("the server sent more than the %1 bytes it announced").arg(total);
            return 0;
        }
        if (!file->Write(data, size)) {
            failure = QString::fromLocal8Bit(file->Problem().Text());
            return 0;
        }
        received += qint64(size);
        progress(total, received);
        return size;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self) {
        return static_cast<Receiver*>(self)->block(data, size * count);
    }

    static int onTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Receiver*>(self)->cancelled->load() ? 1 : 0;
    }
};

void configureRequest(CURL* curl, const QByteArray& url, CurlHeaders& headers, char* errorText) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(THTTPGet::BlockSize));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(THTTPGet::MaxBodySize));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

} // namespace

THTTPGet::THTTPGet(QObject* parent) : QObject(parent) {
    initCurlOnce();
}

THTTPGet::~THTTPGet() {
    stopWorker();
}

void THTTPGet::stopWorker() {
    if (transfer_)
        transfer_->cancelled = true;
    if (worker_.joinable())
        worker_.join();
    transfer_.reset();
}

void THTTPGet::GetFile() {
    if (busy_)
        return;
    stopWorker(); // an aborted transfer may still be winding down
    auto transfer = std::make_shared<Transfer>();
    transfer->url = QStringLiteral("http://%1").arg(URL).toUtf8();
    transfer->fileName = FileName;
    transfer->accept = AcceptTypes.toUtf8();
    transfer->agent = Agent.toUtf8();
    transfer->useCache = UseCache;
    transfer->generation = ++generation_;
    transfer_ = transfer;
    busy_ = true;
    worker_ = std::thread([this, transfer] { run(transfer); });
}

void THTTPGet::Abort() {
    if (transfer_)
        transfer_->cancelled = true;
    ++generation_;
    busy_ = false;
}

// Worker thread: everything it reports goes through queued calls, which
// the destructor outlives by joining the thread first.
void THTTPGet::run(std::shared_ptr<Transfer> transfer) {
    const quint64 generation = transfer->generation;
    auto fail = [&](const QString& reason) {
        QFile::remove(transfer->fileName);
        if (!transfer->cancelled.load())
            QMetaObject::invokeMethod(this, [this, generation, reason] { deliverError(generation, reason); }, Qt::QueuedConnection);
    };

    // The answer is written beside the file and put in its place only when
    // it is complete.
    files::ReplacementFile file(files::LocalName(transfer->fileName));
    if (!file.IsOpen()) {
        fail(QString::fromLocal8Bit(file.Problem().Text()));
        return;
    }

    CURL* curl = curl_easy_init();
    if (!curl) {
        fail(QStringLiteral("the HTTP client could not start"));
        return;
    }
    CurlHeaders headers;
    headers.add("Accept: " + transfer->accept);
    headers.add("User-Agent: " + transfer->agent);
    if (!transfer->useCache) {
        headers.add("Pragma: no-cache");
        headers.add("Cache-Control: no-cache");
    }
    char errorText[CURL_ERROR_SIZE] = {};
    configureRequest(curl, transfer->url, headers, errorText);

    Receiver receiver;
    receiver.curl = curl;
    receiver.file = &file;
    receiver.cancelled = &transfer->cancelled;
    receiver.progress = [this, generation](qint64 total, qint64 received) {
        QMetaObject::invokeMethod(this, [this, generation, total, received] { deliverProgress(generation, total, received); },
                                  Qt::QueuedConnection);
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Receiver::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Receiver::onTick);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiver);

    const CURLcode result = curl_easy_perform(curl);
    // An empty body never reaches the write callback: its headers are
    // checked here.
    if (result == CURLE_OK && receiver.total < 0)
        receiver.acceptHeaders();
    curl_easy_cleanup(curl);

    if (transfer->cancelled.load()) {
        QFile::remove(transfer->fileName);
    } else if (!receiver.failure.isEmpty()) {
        fail(receiver.failure);
    } else if (result != CURLE_OK) {
        fail(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)));
    } else if (receiver.received != receiver.total) {
        fail(QStringLiteral("the answer ended after %1 of %2 bytes").arg(receiver.received).arg(receiver.total));
    } else if (!file.Commit()) {
        fail(QString::fromLocal8Bit(file.Problem().Text()));
    } else {
        const QString fileName = transfer->fileName;
        const qint64 size = receiver.received;
        QMetaObject::invokeMethod(this, [this, generation, fileName, size] { deliverDone(generation, fileName, size); },
                                  Qt::QueuedConnection);
    }
}

void THTTPGet::deliverProgress(quint64 generation, qint64 total, qint64 received) {
    if (current(generation))
        emit OnProgress(total, received);
}

void THTTPGet::deliverDone(quint64 generation, const QString& fileName, qint64 size) {
    if (!current(generation))
        return;
    busy_ = false;
    emit OnDoneFile(fileName, size);
}

void THTTPGet::deliverError(quint64 generation, const QString& reason) {
    if (!current(generation))
        return;
    busy_ = false;
    emit OnError(reason);
}
