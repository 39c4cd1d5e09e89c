// What the test sound server says about its devices, and the devices the
// recorder's components pick from it.

#include "support/AudioTestSupport.h"

#include "sound/pulse/AudioServer.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

class AudioServerTest : public ::testing::Test {
protected:
    // An empty speech file path means the test sound server is not there; each test then fails
    // here with the hint instead of querying whatever server answers.
    void SetUp() override { ASSERT_FALSE(speechFile().isEmpty()) << kNoServerHint; }
};

TEST_F(AudioServerTest, QueryListsTheServersDevicesAndDefaults) {
    const AudioServer::Devices devices = AudioServer::query();
    ASSERT_TRUE(devices.answered);
    EXPECT_EQ(devices.defaultSource, "mic");
    EXPECT_EQ(devices.defaultSink, "speaker");
    EXPECT_TRUE(devices.sources.contains("mic"));
    // The monitor of the micfeed sink is listed among the sources, next to the mic itself.
    EXPECT_TRUE(devices.sources.contains("micfeed.monitor"));
    EXPECT_TRUE(devices.sinks.contains("speaker"));
    EXPECT_TRUE(devices.sinks.contains("micfeed"));
}

TEST_F(AudioServerTest, ComponentsUseTheServersDefaultDevices) {
    // These helpers agree with the defaults that query() reported above.
    EXPECT_EQ(AudioServer::defaultSourceName(), "mic");
    EXPECT_EQ(AudioServer::defaultInput().id(), "mic");
    EXPECT_EQ(AudioServer::defaultOutput().id(), "speaker");
}

} // namespace
