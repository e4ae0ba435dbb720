#include "qel/platform/window_manager_run.h"

#include "qel/platform/os.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qel::platform::testing {

namespace {

constexpr const char* kSecondRun = "QEL_TEST_UNDER_WINDOW_MANAGER";

}  // namespace

bool rerun_under_window_manager() {
    if (std::getenv(kSecondRun) != nullptr) return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    char output[] = "/tmp/qel-wm-run-XXXXXX";
    const int fd = mkstemp(output);
    if (fd < 0) {
        ADD_FAILURE() << "no file for the second run's output";
        return true;
    }
    close(fd);
    const std::string command = std::string(kSecondRun) + "=1 xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' " +
                                QEL_WM_WRAPPER + " '" + program_path() + "' --gtest_filter=" + test + " > '" + output +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
    return true;
}

}  // namespace qel::platform::testing
