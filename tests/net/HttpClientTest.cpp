#include "net/HttpClient.h"
#include "NetTestApp.h"
#include "support/ReplayServer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

struct TGot {
    bool Finished = false;
    QByteArray Body;
    QString Error;
    int Status = 0;
};

TGot Fetch(const QString& url, const std::function<void(THttpClient&)>& setup = nullptr) {
    NetTestApp();
    THttpClient client;
    client.TimeoutMs = 10000;
    client.ExtraCaCertificates = {TReplayServer::Certificate()};
    if (setup) setup(client);
    TGot got;
    got.Finished = RunHttpGet(client, url, got.Body);
    got.Error = client.ErrorText();
    got.Status = client.Status();
    return got;
}

} // namespace

TEST(HttpRequest, BytesAreTheFixedGet) {
    struct TCase {
        const char* Url;
        bool Proxy;
        const char* User;
        QByteArray Expected;
    } cases[] = {
        {"http://www.freedb.org/freedb_search.php?words=a+b&allcats=YES", false, "",
         "GET /freedb_search.php?words=a+b&allcats=YES HTTP/1.0\r\nAccept: image/gif, "
         "image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\nUser-Agent: Mozilla/3.0 "
         "(compatible)\r\nHost: www.freedb.org\r\n\r\n"},
        {"http://h.example:8880/~cddb/cddb.cgi?cmd=x", true, "",
         "GET http://h.example:8880/~cddb/cddb.cgi?cmd=x HTTP/1.0\r\nAccept: image/gif, "
         "image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\nUser-Agent: Mozilla/3.0 "
         "(compatible)\r\nHost: h.example:8880\r\n\r\n"},
        {"http://h.example/", true, "Aladdin",
         "GET http://h.example/ HTTP/1.0\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, "
         "image/pjpeg, */*\r\nUser-Agent: Mozilla/3.0 (compatible)\r\nHost: "
         "h.example\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BuildHttpRequest(QUrl(QString::fromLatin1(c.Url)), kHttpDefaultUserAgent, c.Proxy,
                                   QString::fromLatin1(c.User), QStringLiteral("open sesame")),
                  c.Expected)
            << c.Url;
}

TEST(HttpClient, ReadsEveryKindOfBody) {
    struct TCase {
        const char* Name;
        QByteArray Reply;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n "
                    "world\r\n0\r\nX-Trailer: 1\r\n\r\n"},
        {"close-delimited", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello world"},
        {"interim reply first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n\r\nhello world"},
    };
    for (const TCase& c : cases) {
        TReplayServer server([&](const QByteArray&) { return TReplay{c.Reply}; });
        const TGot got = Fetch(server.Url(QStringLiteral("/x")));
        EXPECT_TRUE(got.Finished) << c.Name;
        EXPECT_EQ(got.Error, QString()) << c.Name;
        EXPECT_EQ(got.Body, QByteArray("hello world")) << c.Name;
        EXPECT_EQ(got.Status, 200) << c.Name;
    }
}

TEST(HttpClient, ProxyGetsTheAbsoluteUrlAndCredentials) {
    TReplayServer proxy([](const QByteArray&) { return TReplay{TReplayServer::Ok("via proxy")}; });
    const TGot got =
        Fetch(QStringLiteral("http://cddb.example/~cddb/cddb.cgi?cmd=a"), [&](THttpClient& c) {
            c.ProxyHost = QStringLiteral("127.0.0.1");
            c.ProxyPort = QString::number(proxy.Port());
            c.ProxyUser = QStringLiteral("u");
            c.ProxyPass = QStringLiteral("p");
        });
    EXPECT_EQ(got.Body, QByteArray("via proxy"));
    ASSERT_EQ(proxy.Requests().size(), 1);
    EXPECT_TRUE(proxy.Requests()[0].startsWith(
        "GET http://cddb.example/~cddb/cddb.cgi?cmd=a HTTP/1.0\r\n"));
    EXPECT_TRUE(proxy.Requests()[0].contains("Proxy-Authorization: Basic dTpw\r\n"));
}

TEST(HttpClient, FollowsARedirectToHttps) {
    TReplayServer secure(
        [](const QByteArray& head) {
            return TReplay{TReplayServer::Ok(head.startsWith("GET /final ") ? "secure" : "wrong")};
        },
        true);
    TReplayServer plain([&](const QByteArray&) {
        return TReplay{"HTTP/1.1 301 Moved\r\nLocation: " + secure.Url("/final").toUtf8() +
                       "\r\nContent-Length: 5\r\n\r\nmoved"};
    });
    const TGot got = Fetch(plain.Url(QStringLiteral("/start")));
    EXPECT_EQ(got.Error, QString());
    EXPECT_EQ(got.Body, QByteArray("secure")); // the redirect's own body is dropped
    EXPECT_EQ(secure.Requests().size(), 1);
}

TEST(HttpClient, StopsAfterFiveRedirects) {
    TReplayServer loop([](const QByteArray&) {
        return TReplay{"HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"};
    });
    const TGot got = Fetch(loop.Url(QStringLiteral("/")));
    EXPECT_EQ(got.Error, QStringLiteral("too many redirects"));
    EXPECT_EQ(loop.Requests().size(), 6);
}

TEST(HttpClient, ACutConnectionIsAFailureWithThePartReceived) {
    TReplayServer server([](const QByteArray&) {
        return TReplay{"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nonly this", TReplay::Cut};
    });
    const TGot got = Fetch(server.Url(QStringLiteral("/")));
    EXPECT_TRUE(got.Finished);
    EXPECT_EQ(got.Body, QByteArray("only this"));
    EXPECT_EQ(got.Error, QStringLiteral("the connection closed before the whole reply arrived"));
}

TEST(HttpClient, CancelStopsABodyThatNeverEnds) {
    NetTestApp();
    TReplayServer server([](const QByteArray&) {
        return TReplay{"HTTP/1.0 200 OK\r\n\r\nfirst bytes", TReplay::Hold};
    });
    THttpClient client;
    QByteArray body;
    QElapsedTimer clock;
    clock.start();
    const bool finished = RunHttpGet(client, server.Url(QStringLiteral("/")), body, 0,
                                     [&] { return !body.isEmpty(); });
    EXPECT_FALSE(finished);
    EXPECT_EQ(body, QByteArray("first bytes"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(client.Busy());
}

TEST(HttpClient, AnUnreachableServerEndsTheRequest) {
    quint16 port = 0;
    { // a port that was free a moment ago
        TReplayServer gone([](const QByteArray&) { return TReplay{}; });
        port = gone.Port();
    }
    const TGot got = Fetch(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_TRUE(got.Finished);
    EXPECT_TRUE(got.Body.isEmpty());
    EXPECT_FALSE(got.Error.isEmpty());
}

TEST(HttpResponseParser, RefusesHostileReplies) {
    struct TCase {
        const char* Name;
        QByteArray Reply;
    } cases[] = {
        {"length beyond the limit", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n"},
        {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n"},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
        {"chunk beyond the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffff\r\n"},
        {"endless header line", "HTTP/1.0 200 OK\r\nX: " + QByteArray(70000, 'a')},
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n"},
        {"body past the limit", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(2000, 'b')},
    };
    for (const TCase& c : cases) {
        THttpResponseParser parser(1024);
        QByteArray body;
        EXPECT_EQ(parser.Feed(c.Reply.constData(), c.Reply.size(), body),
                  THttpResponseParser::stError)
            << c.Name;
        EXPECT_LE(body.size(), 1024) << c.Name;
    }
}

TEST(HttpResponseParser, TakesRepliesByteByByte) {
    const QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    THttpResponseParser parser;
    QByteArray body;
    for (char c : reply)
        parser.Feed(&c, 1, body);
    EXPECT_EQ(parser.State(), THttpResponseParser::stDone);
    EXPECT_EQ(body, QByteArray("abcde"));
}

TEST(HttpClient, HttpsThroughAProxyGoesThroughATunnel) {
    TReplayServer proxy([](const QByteArray& head) {
        if (head.startsWith("CONNECT "))
            return TReplay{"HTTP/1.0 200 Connection established\r\n\r\n", TReplay::Tunnel};
        return TReplay{TReplayServer::Ok("inside")};
    });
    const TGot got =
        Fetch(QStringLiteral("https://127.0.0.1:4443/ws/2/release/"), [&](THttpClient& c) {
            c.ProxyHost = QStringLiteral("127.0.0.1");
            c.ProxyPort = QString::number(proxy.Port());
            c.ProxyUser = QStringLiteral("u");
        });
    EXPECT_EQ(got.Error, QString());
    EXPECT_EQ(got.Body, QByteArray("inside"));
    const QList<QByteArray> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], QByteArray("CONNECT 127.0.0.1:4443 HTTP/1.0\r\nHost: 127.0.0.1:4443\r\n"
                                      "Proxy-Authorization: Basic dTo=\r\n\r\n"));
    // Inside the tunnel the request is the server's own: path only, no proxy credentials.
    EXPECT_TRUE(requests[1].startsWith("GET /ws/2/release/ HTTP/1.0\r\n"));
    EXPECT_FALSE(requests[1].contains("Proxy-Authorization"));
}
