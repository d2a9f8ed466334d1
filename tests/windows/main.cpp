#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test discovery runs the binary too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A zone 5:30 ahead of UTC without daylight saving, and a fixed locale, so that the
    // timestamp's form is known.
    qputenv("TZ", "Asia/Kolkata");
    qputenv("LC_ALL", "en_US.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
