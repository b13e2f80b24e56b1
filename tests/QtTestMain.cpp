// main() for test programs that need a QApplication: the program's own
// Application, on Qt's offscreen platform unless the caller chose one (the
// end-to-end tests run under Xvfb).
#include <gtest/gtest.h>

#include "Application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
