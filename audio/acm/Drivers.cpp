// The list of installed codec drivers. The codec manager asks them in this
// order, so PCM conversion answers first for PCM pairs.
//
// To install a driver, declare its accessor here and add it to the list.

#include "audio/acm/CodecDriver.h"

namespace acm {

const CodecDriver& pcmDriver();
const CodecDriver& gsm610Driver();
const CodecDriver& trueSpeechDriver();

const std::vector<const CodecDriver*>& installedDrivers()
{
    static const std::vector<const CodecDriver*> drivers = {
        &pcmDriver(),
        &gsm610Driver(),
        &trueSpeechDriver(),
    };
    return drivers;
}

} // namespace acm
