#include "windows/FramePlayer.h"

#include "platform/Paths.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

// Empty when the resource is missing or cannot be opened.
QByteArray splashPicture()
{
    const auto file = paths::resource("kelvo-type.gif");
    if (!file)
        return {};
    QFile in(QString::fromStdString(file->string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Every frame in turn with its own delay, then the first again: the splash's picture loops for ever.
TEST(FramePlayer, PlaysEveryFrameAndLoops)
{
    const QByteArray data = splashPicture();
    ASSERT_FALSE(data.isEmpty()) << "kelvo-type.gif next to the test binary";
    FramePlayer player(data, "gif");
    ASSERT_TRUE(player.isValid());
    ASSERT_GT(player.frameCount(), 1);
    const QImage first = player.currentImage();

    std::vector<QImage> shown;
    QObject::connect(&player, &FramePlayer::frameChanged, [&] { shown.push_back(player.currentImage()); });
    player.start();
    EXPECT_TRUE(player.isRunning());
    const auto frames = std::size_t(player.frameCount());
    // A loop of the picture takes a few seconds; a minute leaves room for a heavily loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() > frames; }, 60000)) << shown.size() << " frames shown";
    EXPECT_NE(shown.front(), first) << "the second frame differs from the first";
    EXPECT_EQ(shown[frames - 1], first) << "after the last frame, the first again";

    player.stop();
    const std::size_t stopped = shown.size();
    QTest::qWait(300);
    EXPECT_EQ(shown.size(), stopped);
}

// What does not read as the named format plays nothing.
TEST(FramePlayer, WhatDoesNotReadIsInvalid)
{
    const QByteArray data = splashPicture();
    // The last case starts like the real GIF but ends after 12 bytes: a matching signature alone
    // must not count as valid.
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture"), data.left(12)};
    for (const QByteArray& bytes : cases) {
        FramePlayer player(bytes, "gif");
        EXPECT_FALSE(player.isValid()) << bytes.size() << " bytes";
        player.start();
        EXPECT_FALSE(player.isRunning());
    }
    EXPECT_FALSE(FramePlayer(data, "png").isValid()) << "a GIF is not read as another format";
}

} // namespace
} // namespace kelvo
