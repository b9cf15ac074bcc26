#include "app/ViewWindows.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs with a real QApplication: offscreen for the unit tier, xcb under the
// X11 session. Listing tests needs no display.
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") || !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Tests open the program's real windows, as main() does.
    Windows::install(std::make_shared<ViewWindows>());
    return RUN_ALL_TESTS();
}
