/*
 * Tells whether a D-Bus service can be reached: either it is already registered on the bus, or the
 * bus lists it as activatable on demand.
 */
#include "SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace SessionBus {

bool offers(const QDBusConnection& bus, const QString& service) {
    const QDBusConnectionInterface* busInterface = bus.interface();
    if (!busInterface)
        return false;
    if (busInterface->isServiceRegistered(service))
        return true;
    // A failed call counts as the service not being offered.
    const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

} // namespace SessionBus
