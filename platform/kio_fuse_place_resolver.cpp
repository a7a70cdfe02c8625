/*
 * Asks kio-fuse over the session bus to mount a place and returns the folder it answers with as
 * native bytes, or empty on any failure.
 */
#include "platform/kio_fuse_place_resolver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

namespace kestrama {
namespace {

// Mounting may wait for the network; the caller's own limit is shorter anyway.
constexpr int kCallTimeoutMs = 60000;

}  // namespace

QByteArray KioFusePlaceResolver::localPathOf(const QUrl& place) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KIOFuse"), QStringLiteral("/org/kde/KIOFuse"),
        QStringLiteral("org.kde.KIOFuse.VFS"), QStringLiteral("mountUrl"));
    call << place.toString(QUrl::FullyEncoded);
    // Blocks for up to a minute; an error reply or a timeout is not a ReplyMessage, so the result
    // is empty.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QByteArray path = QFile::encodeName(reply.arguments().first().toString());
    // A relative answer counts as none.
    return path.startsWith('/') ? path : QByteArray();
}

}  // namespace kestrama
