#include "platform/places/kio_fuse_place_resolver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

namespace kestrama {
namespace {

// Mounting may wait for the network, but a drop waits no longer than this (its limit), and
// a call left behind should end soon after.
constexpr int kCallTimeoutMs = 10000;

}  // namespace

QByteArray KioFusePlaceResolver::localPathOf(const QUrl& place) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KIOFuse"), QStringLiteral("/org/kde/KIOFuse"),
        QStringLiteral("org.kde.KIOFuse.VFS"), QStringLiteral("mountUrl"));
    call << place.toString(QUrl::FullyEncoded);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QByteArray path = QFile::encodeName(reply.arguments().first().toString());
    return path.startsWith('/') ? path : QByteArray();
}

}  // namespace kestrama
