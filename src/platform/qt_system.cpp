/*
 * Answers questions about the machine through Qt and passes clipboard text, addresses and web
 * pages to the hooks given at construction; an unset hook is skipped. httpGet returns before its
 * page is there: the result comes later from Qt's event loop through the httpPage hook, and the
 * caller's requestId tells the replies apart.
 */
#include "platform/qt_system.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>

#include <cstdlib>

#include "platform/disk_identity.h"

namespace sanguo {

QtSystem::QtSystem(Hooks hooks, std::optional<std::string> identity, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), identity_(std::move(identity)) {}

std::string QtSystem::hostName() { return QSysInfo::machineHostName().toStdString(); }

// Takes the first IPv4 address that is not loopback, in the order Qt lists them; with none, the
// loopback address stands in.
std::string QtSystem::ipAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString().toStdString();
    }
    return "127.0.0.1";
}

std::string QtSystem::diskIdentity() {
    if (identity_) return *identity_;
    return sanguo::computerIdentity();
}

std::string QtSystem::dateTimeText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

void QtSystem::setClipboard(const std::string& text) {
    if (hooks_.setClipboard) hooks_.setClipboard(text);
}

void QtSystem::openAddress(const std::string& address) {
    if (hooks_.openAddress) hooks_.openAddress(address);
}

void QtSystem::httpGet(int requestId, const std::string& url) {
    // Created on the first request and owned through Qt's parent link, so it is deleted with this
    // object.
    if (!web_) web_ = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(QString::fromStdString(url))};
    request.setTransferTimeout(kHttpTimeLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = web_->get(request);
    // With this as the context, Qt drops the connection when the object is destroyed, so the
    // lambda cannot run after that.
    connect(reply, &QNetworkReply::finished, this, [this, reply, requestId] {
        reply->deleteLater();
        // A timeout or an HTTP status such as 404 counts as an error too, and the hook then gets
        // false and no bytes. The view it receives points into the local bytes and ends with the
        // call.
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray bytes = ok ? reply->readAll() : QByteArray();
        if (hooks_.httpPage) {
            hooks_.httpPage(requestId, ok, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
    });
}

bool openWithDesktop(const std::string& address) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no desktop.
    if (!(x && *x) && !(wayland && *wayland)) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(address)});
}

}  // namespace sanguo
