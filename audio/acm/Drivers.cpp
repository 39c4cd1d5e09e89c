// The list of installed codec drivers. The codec manager asks them in this
// order, so PCM conversion answers first for PCM pairs.
//
// To install a driver, declare its accessor here and add it to the list.

#include "audio/acm/CodecDriver.h"

namespace acm {

const CodecDriver& pcmDriver();
const CodecDriver& gsm610Driver();
const CodecDriver& trueSpeechDriver();

namespace {

std::vector<const CodecDriver*>& driverList() {
    static std::vector<const CodecDriver*> drivers = {
        &pcmDriver(),
        &gsm610Driver(),
        &trueSpeechDriver(),
    };
    return drivers;
}

} // namespace

const std::vector<const CodecDriver*>& installedDrivers() { return driverList(); }

void installDriver(const CodecDriver& driver) {
    auto& drivers = driverList();
    if (std::find(drivers.begin(), drivers.end(), &driver) == drivers.end())
        drivers.push_back(&driver);
}

} // namespace acm
