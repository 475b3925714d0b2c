#include <QCoreApplication>
#include <gtest/gtest.h>

// The programs that test widget-free code run with a core application object: an event loop and no GUI.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
