#pragma once
// Desktop services on the D-Bus session bus.

#include <QString>

class QDBusConnection;

namespace SessionBus {

// Whether the service runs on the bus, or the bus starts it when asked.
bool offers(const QDBusConnection& bus, const QString& service);

} // namespace SessionBus
