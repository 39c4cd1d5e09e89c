#include "platform/HTTPGet.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Everything a transfer reported, in the order it arrived.
struct Events {
    // Each lambda captures this, so the connections point at this object for as long as the
    // component lives; order gets one entry per signal, which lets tests see that done or error
    // comes last and comes once.
    explicit Events(THTTPGet& get) {
        QObject::connect(&get, &THTTPGet::OnProgress, [this](qint64 total, qint64 readed) {
            order.append("progress");
            progress.append({total, readed});
        });
        QObject::connect(&get, &THTTPGet::OnDoneFile, [this](const QString& name, qint64 size) {
            order.append("done");
            doneFile = name;
            doneSize = size;
        });
        QObject::connect(&get, &THTTPGet::OnError, [this](const THTTPGet::Failure& failure) {
            order.append("error");
            errorReason = failure.reason;
            failureKind = failure.kind;
            failureStatus = failure.status;
        });
    }
    // A transfer counts as ended at its first done or error; later signals still append to order,
    // which is how the tests catch a second end.
    bool ended() const { return order.contains("done") || order.contains("error"); }
    int count(const char* kind) const { return int(order.count(QString::fromLatin1(kind))); }

    QStringList order;
    QList<std::pair<qint64, qint64>> progress;
    QString doneFile;
    qint64 doneSize = -1;
    QString errorReason;
    // These defaults stay when no error arrives; failureStatus starts at -1, which differs from
    // every status the cases expect, 0 included.
    THTTPGet::Failure::Kind failureKind = THTTPGet::Failure::NoConnection;
    long failureStatus = -1;
};

class HTTPGetTest : public ::testing::Test {
protected:
    HTTPGetTest() {
        // The transfers go to 127.0.0.1 directly, whatever this machine's proxy.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
    }

    // Runs one transfer from host into the scratch file to its end.
    void fetch(const QString& host) {
        get.URL = host + QStringLiteral("/version.upd");
        get.FileName = target;
        get.GetFile();
        // ASSERT inside a helper returns only from fetch, so callers that must stop wrap it in
        // ASSERT_NO_FATAL_FAILURE; the 20 s bound keeps a hung transfer from stalling the suite.
        ASSERT_TRUE(QTest::qWaitFor([this] { return events.ended(); }, 20000));
        QTest::qWait(50); // nothing may follow the end
    }

    // Member order matters: dir comes before target, which takes its path, and get before events,
    // whose constructor connects to it.
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("version.upd"));
    THTTPGet get;
    Events events{get};
};

TEST_F(HTTPGetTest, RequestOnTheWireIsAnHttp10GetWithTheAgentAcceptAndNoCache) {
    // One canned answer; the server records the raw bytes of every request it receives.
    TestHttpServer server({TestHttpServer::answer(200, "2.5\r\n")});
    fetch(server.host());
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    // Takes only the head, up to the blank line; splitting on \n leaves a \r at the end of each
    // line, hence the "\r" in the expected request line.
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    EXPECT_EQ(lines.first(), "GET /version.upd HTTP/1.0\r");
    QByteArrayList headers = lines.mid(1);
    for (QByteArray& header : headers)
        header = header.trimmed().toLower();
    // Host is matched by prefix because the port varies; the headers were lower-cased above, so
    // the case of their names does not matter.
    for (const char* expected : {"host: 127.0.0.1:", "user-agent: utilmind httpget", "accept: */*", "pragma: no-cache",
                                 "cache-control: no-cache"}) {
        const bool present =
            std::any_of(headers.begin(), headers.end(), [&](const QByteArray& h) { return h.startsWith(expected); });
        EXPECT_TRUE(present) << expected << "\n" << request.constData();
    }
    for (const char* absent : {"referer:", "authorization:", "cookie:", "connection: keep-alive"}) {
        const bool present =
            std::any_of(headers.begin(), headers.end(), [&](const QByteArray& h) { return h.startsWith(absent); });
        EXPECT_FALSE(present) << absent << "\n" << request.constData();
    }
    // Five headers and no more: any header beyond the five listed fails the test, even one not
    // named in the absent list.
    EXPECT_EQ(headers.size(), 5) << request.constData();
}

TEST_F(HTTPGetTest, BodyArrivesInBlocksWithProgressThenOneDone) {
    QByteArray body;
    // Numbers and blanks ("0 1 2 ...") up to at least 5000 bytes, so a block written at a wrong
    // offset shows up in the file's content.
    for (int i = 0; body.size() < 5000; ++i)
        body += QByteArray::number(i) + ' ';
    TestHttpServer server({TestHttpServer::answer(200, body)});
    QFile leftover(target); // a longer file from an earlier check is replaced
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    // 20000 bytes, four times the body: if the old file were not truncated, its tail would remain
    // and the content check below would fail.
    leftover.write(QByteArray(20000, 'x'));
    leftover.close();

    fetch(server.host());
    ASSERT_EQ(events.count("done"), 1) << events.errorReason.toStdString();
    EXPECT_EQ(events.count("error"), 0);
    EXPECT_EQ(events.order.last(), "done");
    EXPECT_EQ(events.doneFile, target);
    EXPECT_EQ(events.doneSize, body.size());
    ASSERT_GE(events.progress.size(), 5); // 5000 bytes in blocks of at most 1025
    qint64 previous = 0;
    // Each report carries the full length and a strictly growing count, with no step larger than
    // BlockSize; the last count must equal the body size.
    for (const auto& [total, readed] : events.progress) {
        EXPECT_EQ(total, body.size());
        EXPECT_GT(readed, previous);
        EXPECT_LE(readed - previous, THTTPGet::BlockSize);
        previous = readed;
    }
    EXPECT_EQ(previous, body.size());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
}

TEST_F(HTTPGetTest, EmptyBodyWithLengthZeroIsAnEmptyFile) {
    // A 204 with an empty body still has to create the file, at size 0, and end in done.
    TestHttpServer server({TestHttpServer::answer(204, "")});
    fetch(server.host());
    EXPECT_EQ(events.order, QStringList{"done"}) << events.errorReason.toStdString();
    EXPECT_EQ(events.doneSize, 0);
    EXPECT_TRUE(QFile::exists(target));
}

// Each failure says what went wrong, so that the user is told more than
// "not connected": the server's status (a redirect beyond the limit or to
// another kind of address included), an answer too large, too late or not
// readable, or no connection.
TEST_F(HTTPGetTest, FailedTransfersEndInOneErrorOfTheirKindAndLeaveNoFile) {
    using Kind = THTTPGet::Failure::Kind;
    // Ten megabytes, above MaxBodySize, as the TooLarge expected for it shows.
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'v');
    const QByteArray justOverTheCap(THTTPGet::MaxBodySize + 1, 'v');
    const QByteArray good = TestHttpServer::answer(200, "2.5\r\n");
    // The fields after kind have defaults, so most cases give only a name, a reply, the redirects,
    // the kind and the status.
    const struct Case {
        const char* name;
        QByteArray reply;  // of the last server
        int redirects = 0; // servers before it that redirect with 302
        Kind kind;
        long status = 0;     // expected with ServerStatus
        bool silent = false; // the last server never answers
    } cases[] = {
        {"not found", TestHttpServer::answer(404, "<html>Not Found</html>"), 0, Kind::ServerStatus, 404},
        {"server error", TestHttpServer::answer(500, "<html>Oops</html>"), 0, Kind::ServerStatus, 500},
        {"not found without a body", TestHttpServer::answer(404, ""), 0, Kind::ServerStatus, 404},
        {"redirect without a place", TestHttpServer::answer(302, "<html>Moved</html>"), 0, Kind::ServerStatus, 302},
        {"four redirects", good, 4, Kind::ServerStatus, 302},
        {"redirect to a local file", TestHttpServer::redirect(302, "file:///etc/hostname"), 0, Kind::ServerStatus, 302},
        {"redirect to ftp", TestHttpServer::redirect(301, "ftp://127.0.0.1/version.upd"), 0, Kind::ServerStatus, 301},
        {"no length", TestHttpServer::answer(200, "2.5\r\n", false), 0, Kind::Unreadable},
        {"cut short", TestHttpServer::answer(200, "2.5\r\n", true, 100), 0, Kind::NoConnection},
        {"ten megabytes", TestHttpServer::answer(200, tenMegabytes), 0, Kind::TooLarge},
        {"ten megabytes without a length", TestHttpServer::answer(200, tenMegabytes, false), 0, Kind::Unreadable},
        {"one byte over the cap", TestHttpServer::answer(200, justOverTheCap), 0, Kind::TooLarge},
        {"garbage", "this is not HTTP\r\n\r\n", 0, Kind::Unreadable},
        {"never answers", {}, 0, Kind::TimedOut, 0, true},
    };
    // A short limit lets the "never answers" case end in half a second; the other cases answer at
    // once, so it does not touch them.
    get.TimeLimit = 500ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a file at target, so the final check proves that a failure removes
        // the file rather than merely not creating one.
        QFile leftover(target);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("0\r\n");
        leftover.close();
        // events is shared by all the cases; clearing order makes last() and count() see only this
        // case, and the new error overwrites failureKind and failureStatus.
        events.order.clear();
        {
            // The servers live only in this block, so they stop before the checks; c.redirects
            // servers answer 302 and the last one gives c.reply, or nothing when silent is set. In
            // "four redirects", the fifth server must get no request.
            TestRedirectChain chain(c.redirects, 302, {c.reply, {}, c.silent});
            ASSERT_NO_FATAL_FAILURE(fetch(chain.host()));
            if (c.redirects > 0) {
                EXPECT_EQ(chain.last().requests().size(), 0) << "the redirect beyond the limit was followed";
            }
        }
        EXPECT_EQ(events.order.filter("done").size(), 0);
        EXPECT_EQ(events.order.last(), "error");
        EXPECT_EQ(events.count("error"), 1);
        EXPECT_EQ(events.failureKind, c.kind) << events.errorReason.toStdString();
        EXPECT_EQ(events.failureStatus, c.status) << events.errorReason.toStdString();
        EXPECT_FALSE(events.errorReason.isEmpty());
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_FALSE(get.Busy());
    }
}

// A site that moved answers with a redirect: up to three are followed,
// whatever their kind, to the version file at the end.
TEST_F(HTTPGetTest, UpToThreeRedirectsAreFollowedToTheAnswer) {
    // Each redirect status once, then chains of two and three; three is the most the component
    // follows, and "four redirects" above is the first chain it refuses.
    const QByteArray body = "2.5\r\n";
    const struct Case {
        int redirects;
        int status;
    } cases[] = {{1, 301}, {1, 302}, {1, 303}, {1, 307}, {1, 308}, {2, 302}, {3, 301}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.redirects << " x " << c.status);
        events.order.clear();
        TestRedirectChain chain(c.redirects, c.status, {TestHttpServer::answer(200, body)});
        ASSERT_NO_FATAL_FAILURE(fetch(chain.host()));
        EXPECT_EQ(events.order.last(), "done") << events.errorReason.toStdString();
        EXPECT_EQ(events.doneSize, body.size());
        // Every server in the chain saw exactly one request, so no hop was repeated or skipped.
        for (const auto& server : chain.servers)
            EXPECT_EQ(server->requests().size(), 1);
        const QByteArrayList atTheEnd = chain.last().requests();
        ASSERT_FALSE(atTheEnd.isEmpty());
        // The last hop is asked with the same path and the same HTTP/1.0 request line as the
        // first.
        EXPECT_TRUE(atTheEnd.first().startsWith("GET /version.upd HTTP/1.0\r\n"));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), body);
    }
}

bool listens(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// https is checked against the system's certificates: a server on
// 127.0.0.1 with a certificate of its own making, which no authority of the
// system signed, is refused at the end of a redirect. Were the check off,
// its answer (which announces no length) would fail as unreadable instead.
TEST_F(HTTPGetTest, HttpsServerWithAnUntrustedCertificateIsRefused) {
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "the https test server needs the openssl program";
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("certificate.pem"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                                 "-keyout", key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                 "subjectAltName=IP:127.0.0.1"}),
              0);
    QDir(dir.path()).mkdir(QStringLiteral("site"));
    QFile page(dir.filePath(QStringLiteral("site/version.upd")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("2.5\r\n");
    page.close();
    // A port that nothing listens on at this moment, which s_server then takes.
    const quint16 port = TestHttpServer::closedPort();
    QProcess server;
    server.setWorkingDirectory(dir.filePath(QStringLiteral("site")));
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -WWW serves files from the working folder, the site made above, in answer to GET requests.
    server.start(QStringLiteral("openssl"),
                 {"s_server", "-quiet", "-WWW", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                  certificate, "-key", key});
    // Waits until s_server accepts connections, so the redirect does not reach a closed port,
    // which would also end in NoConnection and hide what the test checks.
    ASSERT_TRUE(QTest::qWaitFor([port] { return listens(port); }, 10000));
    // A plain http server that redirects to https, so the https server is reached only at the end
    // of a redirect.
    TestHttpServer moved(
        {TestHttpServer::redirect(301, "https://127.0.0.1:" + QByteArray::number(port) + "/version.upd")});
    fetch(moved.host());
    server.kill();
    server.waitForFinished();
    // An error and nothing else, not even progress: the refusal comes before any byte of the body.
    EXPECT_EQ(events.order, QStringList{"error"});
    EXPECT_EQ(events.failureKind, THTTPGet::Failure::NoConnection);
    EXPECT_TRUE(events.errorReason.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << events.errorReason.toStdString();
}

TEST_F(HTTPGetTest, BodyOfExactlyTheCapIsAccepted) {
    // Exactly MaxBodySize bytes is accepted; together with the "one byte over the cap" case, this
    // makes the limit inclusive.
    TestHttpServer server({TestHttpServer::answer(200, QByteArray(THTTPGet::MaxBodySize, 'v'))});
    fetch(server.host());
    EXPECT_EQ(events.count("done"), 1) << events.errorReason.toStdString();
    EXPECT_EQ(QFile(target).size(), THTTPGet::MaxBodySize);
}

TEST_F(HTTPGetTest, NothingListeningIsNoConnection) {
    fetch(QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    EXPECT_EQ(events.order, QStringList{"error"});
    EXPECT_EQ(events.failureKind, THTTPGet::Failure::NoConnection);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(HTTPGetTest, TheProxyOfTheEnvironmentCarriesTheRequest) {
    TestHttpServer proxy({TestHttpServer::answer(200, "2.5\r\n")});
    // Set after the fixture cleared the proxy variables, and unset right after the transfer, so
    // that later tests go direct.
    setenv("http_proxy", qPrintable(QStringLiteral("http://") + proxy.host()), 1);
    // A .invalid name never resolves, so a done proves the proxy carried the request; a request to
    // a proxy carries the absolute URL in its request line, as HTTP prescribes.
    fetch(QStringLiteral("www.parlora.invalid"));
    unsetenv("http_proxy");
    EXPECT_EQ(events.order.last(), "done") << events.errorReason.toStdString();
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_TRUE(proxy.requests().first().startsWith("GET http://www.parlora.invalid/version.upd HTTP/1.0\r\n"))
        << proxy.requests().first().constData();
}

TEST_F(HTTPGetTest, StartWhileRunningIsIgnored) {
    // The second field delays the answer, so the first transfer is still under way when the second
    // GetFile comes.
    TestHttpServer server({TestHttpServer::answer(200, "2.5\r\n"), 20ms});
    get.URL = server.host() + QStringLiteral("/version.upd");
    get.FileName = target;
    get.GetFile();
    get.GetFile();
    ASSERT_TRUE(QTest::qWaitFor([this] { return events.ended(); }, 20000));
    // Time for a second, wrongly started transfer to reach the server or to signal.
    QTest::qWait(100);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(events.count("done"), 1);
}

// A line so slow that the user gives up: the user-interface thread keeps
// running meanwhile, and stopping (or destroying) the component ends the
// transfer without a late callback and without its file.
TEST_F(HTTPGetTest, SlowServerKeepsTheLoopRunningAndAbortOrDestructionEndsCleanly) {
    const QByteArray reply = TestHttpServer::answer(200, "2.5\r\n");
    // The same run twice: once stopped by Abort, once by destroying the component.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "aborted");
        // A one-second delay keeps the transfer under way, and not yet ended, when it is stopped.
        TestHttpServer server({reply, 1s});
        auto slow = std::make_unique<THTTPGet>();
        Events seen(*slow);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        slow->URL = server.host() + QStringLiteral("/version.upd");
        slow->FileName = target;
        slow->GetFile();
        // Two bytes sent means the transfer is connected and in the middle of its answer;
        // meanwhile the 10 ms ticker counts turns of the loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesSent() >= 2; }, 10000));
        // 50 ticks of 10 ms are about half a second in which the loop kept turning, so neither
        // GetFile nor the transfer blocked it.
        EXPECT_GE(ticks, 50); // the loop ran all along
        EXPECT_FALSE(seen.ended());
        if (destroy)
            slow.reset();
        else
            slow->Abort();
        // A 300 ms window in which a late signal would still reach seen: stopping must emit
        // neither done nor error.
        QTest::qWait(300);
        EXPECT_FALSE(seen.ended());
        if (slow) {
            // After Abort, the component must report itself idle at once, even before its worker
            // notices the abort.
            EXPECT_FALSE(slow->Busy());
            slow.reset();
        }
        // The worker notices an abort at its next wake-up, within a second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(target); }, 3000));
    }
}

} // namespace
