#pragma once
// A small HTTP server on 127.0.0.1, started by a test: it answers each path
// from a table, and can leave out the body's length, stall before answering
// or in the middle of a body (for good, or until the test lets the rest go),
// send the body a byte at a time, and speak TLS with the test certificates.

#include "support/TestSupport.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

class LocalServer {
public:
    struct Reply {
        Reply(int status = 200, const QByteArray& body = QByteArray())
            : status(status)
            , body(body)
        {
        }
        int status;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Without a length, the body ends when the connection closes.
        bool sendLength = true;
        // Never answers: the connection stays open and silent.
        bool stall = false;
        // Sends the headers and this many bytes of the body, then nothing
        // more (-1: the whole body).
        qint64 stallAfter = -1;
        // With stallAfter: the rest of the body is sent, and the connection
        // closed, when the test calls ReleaseHeld.
        bool holdRest = false;
        // Sends the body one byte every dripMs milliseconds (0: at once).
        int dripMs = 0;
    };

    // The certificate authority that signed the TLS server's certificate.
    static QString CAFile() { return testsupport::FixturePath(QStringLiteral("tls/ca.pem")); }

    explicit LocalServer(bool tls = false)
        : tls_(tls)
    {
        if (tls) {
            auto* server = new QSslServer;
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(ReadCertificate(QStringLiteral("tls/server.pem")));
            config.setPrivateKey(ReadKey(QStringLiteral("tls/server.key")));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(config);
            server_.reset(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                Accept(socket);
        });
        listening_ = server_->listen(QHostAddress::LocalHost, 0);
    }

    bool IsListening() const { return listening_; }
    quint16 Port() const { return server_->serverPort(); }

    // The address of path on this server ("/feed.xml"), by IP address, or
    // by the name "localhost" (which the TLS certificate does not hold).
    QString Url(const QString& path, bool byName = false) const
    {
        return QStringLiteral("%1://%2:%3%4")
            .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"),
                 byName ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"))
            .arg(Port())
            .arg(path);
    }

    void Route(const QString& path, const Reply& reply) { routes_.insert(path, reply); }
    // A redirect answer (302) to location.
    void Redirect(const QString& path, const QString& location)
    {
        Reply reply;
        reply.status = 302;
        reply.headers = {{"Location", location.toUtf8()}};
        reply.body = "moved";
        Route(path, reply);
    }

    // Sends the rest of every body held back (Reply::holdRest) and closes
    // those connections.
    void ReleaseHeld()
    {
        for (const auto& [socket, rest] : held_) {
            if (!socket)
                continue;
            socket->write(rest);
            socket->disconnectFromHost();
        }
        held_.clear();
    }

    // The paths asked for, in order.
    QStringList requests;

private:
    static QSslCertificate ReadCertificate(const QString& name)
    {
        QFile file(testsupport::FixturePath(name));
        file.open(QIODevice::ReadOnly);
        return QSslCertificate(file.readAll(), QSsl::Pem);
    }

    static QSslKey ReadKey(const QString& name)
    {
        QFile file(testsupport::FixturePath(name));
        file.open(QIODevice::ReadOnly);
        return QSslKey(file.readAll(), QSsl::Rsa, QSsl::Pem);
    }

    void Accept(QTcpSocket* socket)
    {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            const QString path = words.size() >= 2 ? QString::fromUtf8(words[1]) : QString();
            requests.append(path);
            Answer(socket, path);
        });
    }

    void Answer(QTcpSocket* socket, const QString& path)
    {
        Reply reply;
        if (routes_.contains(path)) {
            reply = routes_.value(path);
        } else {
            reply.status = 404;
            reply.body = "<html><body>404 Not Found</body></html>";
        }
        if (reply.stall)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + Reason(reply.status) + "\r\n";
        head += "Connection: close\r\n";
        if (reply.sendLength)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (reply.stallAfter >= 0) {
            socket->write(reply.body.left(reply.stallAfter));
            if (reply.holdRest)
                held_.append({socket, reply.body.mid(reply.stallAfter)});
            return;
        }
        if (reply.dripMs > 0) {
            auto* drip = new QTimer(socket);
            auto left = std::make_shared<QByteArray>(reply.body);
            QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, left] {
                if (left->isEmpty()) {
                    drip->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(left->left(1));
                left->remove(0, 1);
            });
            drip->start(reply.dripMs);
            return;
        }
        socket->write(reply.body);
        socket->disconnectFromHost();
    }

    static QByteArray Reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
        }
    }

    bool tls_;
    bool listening_ = false;
    std::unique_ptr<QTcpServer> server_;
    QHash<QString, Reply> routes_;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> held_;
};
