// A sound server that was not running when the program started: recording,
// playing and the level meter fail with a notice, and work as soon as the
// server is up, without a restart. The test points its clients at a private
// server before the first use of any sound component, and starts it later.

#include "support/AudioTestSupport.h"

#include "sound/pulse/AudioServer.h"
#include "support/TestFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace audiotest;

namespace {

TEST(ServerReturn, TheRecorderFindsAServerThatStartedAfterIt) {
    PrivateSoundServer server;
    server.pointClientsHere();
    TestFolder folder;
    RecordingDevice device;
    LevelMeter meter;
    QSignalSpy notices(&device, &RecordingDevice::notify);
    ASSERT_TRUE(device.open(folder.file("00.Wav")));

    EXPECT_TRUE(AudioServer::defaultInput().isNull());
    device.record();
    ASSERT_TRUE(waitForSignals(notices, 1));
    EXPECT_EQ(notices.at(0).at(0).value<RecordingDevice::Notify>(), RecordingDevice::Notify::Failure);
    EXPECT_EQ(device.failure(), RecordingDevice::Failure::NoMicrophone);
    meter.setActive(true);
    EXPECT_FALSE(meter.isActive());

    ASSERT_TRUE(server.start());
    EXPECT_EQ(AudioServer::defaultInput().id(), "mic");
    expectRecordPlayAndMeterWork(device, meter);
}

} // namespace
