#include "support/ReplayServer.h"

#include <QMutexLocker>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

const char* const kCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBmzCCAUGgAwIBAgIUbwG1sSkiP8BHRVL8UtYq7GkulEswCgYIKoZIzj0EAwIw\n"
    "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwODE0MTgwMFoYDzIxMjYxMTE0\n"
    "MTQxODAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
    "PQMBBwNCAATkqAYa3VL0IcHq4gpnwrjwlOsvkSLF64m7b15obheELZnM5b0lLsTg\n"
    "NNj99yhkdzj7KJgByo5p311MXu6UxfNHo28wbTAdBgNVHQ4EFgQUo3nMU4QhaziM\n"
    "/ow8yAEYlPTLCKcwHwYDVR0jBBgwFoAUo3nMU4QhaziM/ow8yAEYlPTLCKcwDwYD\n"
    "VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI\n"
    "zj0EAwIDSAAwRQIgDjXvhUH2+syfQKNfbRJxbGineDMKREWdHDnTMflAmzsCIQCb\n"
    "G8iC7UUt0EANgb1bbN+w+IG5j24O/VaYLjXuMESiDQ==\n"
    "-----END CERTIFICATE-----\n";

const char* const kKey = "-----BEGIN PRIVATE KEY-----\n"
                         "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgH9UwCTxAr8TkwWFN\n"
                         "f/zEkGgEd70aTj8VAt/7btJ67j6hRANCAATkqAYa3VL0IcHq4gpnwrjwlOsvkSLF\n"
                         "64m7b15obheELZnM5b0lLsTgNNj99yhkdzj7KJgByo5p311MXu6UxfNH\n"
                         "-----END PRIVATE KEY-----\n";

} // namespace

class TReplayWorker : public QTcpServer {
public:
    explicit TReplayWorker(TReplayServer* owner) : FOwner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto* head = new QByteArray;
        connect(socket, &QObject::destroyed, [head] { delete head; });
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
            if (head->endsWith("\r\n\r\n")) return; // answered already
            *head += socket->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) return;
            head->truncate(end + 4);
            {
                QMutexLocker lock(&FOwner->FLock);
                FOwner->FRequests.append(*head);
            }
            const TReplay reply = FOwner->FHandler(*head);
            socket->write(reply.Bytes);
            socket->flush();
            if (reply.End == TReplay::Tunnel) {
                head->clear();
                StartTls(socket);
            } else if (reply.End == TReplay::Close)
                socket->disconnectFromHost();
            else if (reply.End == TReplay::Cut)
                QMetaObject::invokeMethod(
                    socket, [socket] { socket->disconnectFromHost(); }, Qt::QueuedConnection);
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (FOwner->FTls) StartTls(socket);
    }

    static void StartTls(QSslSocket* socket) {
        socket->setLocalCertificate(TReplayServer::Certificate());
        socket->setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
        socket->startServerEncryption();
    }

private:
    TReplayServer* FOwner;
};

TReplayServer::TReplayServer(THandler handler, bool tls) : FHandler(std::move(handler)), FTls(tls) {
    auto* worker = new TReplayWorker(this);
    worker->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, worker, &QObject::deleteLater);
    FThread.start();
    QMetaObject::invokeMethod(
        worker,
        [this, worker] {
            worker->listen(QHostAddress::LocalHost, 0);
            FPort = worker->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TReplayServer::~TReplayServer() {
    FThread.quit();
    FThread.wait();
}

QString TReplayServer::Url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(FPort)
        .arg(path);
}

QList<QByteArray> TReplayServer::Requests() const {
    QMutexLocker lock(&FLock);
    return FRequests;
}

QSslCertificate TReplayServer::Certificate() {
    return QSslCertificate(QByteArray(kCertificate));
}

QByteArray TReplayServer::Ok(const QByteArray& body, const QByteArray& type) {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
