/*
 * Keeps two accessibility flags up to date over the session D-Bus. The constructor subscribes to
 * property changes and asks for the current values without blocking; both answers go through
 * changed, which alone updates the flags. Without a bus, or when the query fails and no signal
 * comes, they stay false.
 */
#include "platform/screen_reader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace sanguo {
namespace {

constexpr const char* kService = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

}  // namespace

ScreenReaderStatus::ScreenReaderStatus(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before asking, so a change made between the two steps is not missed.
    bus.connect(kService, kPath, kProperties, "PropertiesChanged", this,
                SLOT(changed(QString, QVariantMap, QStringList)));
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kProperties, "GetAll");
    ask << QString::fromLatin1(kStatus);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 2000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError()) changed(kStatus, reply.value(), {});
        w->deleteLater();
    });
}

void ScreenReaderStatus::changed(const QString& interface, const QVariantMap& properties, const QStringList&) {
    // The signal names the interface whose properties changed; those of other interfaces on the
    // same object are ignored.
    if (interface != QLatin1String(kStatus)) return;
    // A property missing from the map keeps its last value, since a signal may carry only one of
    // the two.
    if (auto it = properties.find("IsEnabled"); it != properties.end()) enabled_ = it->toBool();
    if (auto it = properties.find("ScreenReaderEnabled"); it != properties.end()) screenReader_ = it->toBool();
}

}  // namespace sanguo
