#include "qel/core/program_runner.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using Qel::Win32::ProgramRunner;

struct Listener : Qel::EventReceiver {
  void receive(Qel::SharedPtr<Qel::Event>& event) override {
    ASSERT_EQ(event->get_type(), ProgramRunner::event_program_ended::event_id);
    auto* ended = static_cast<ProgramRunner::event_program_ended*>(event.get());
    outcome = ended->outcome;
    exit_code = ended->exit_code;
    failure = ended->failure_text.to_string();
    ++events;
  }
  int32 outcome = -1;
  uint32 exit_code = 0;
  std::string failure;
  int events = 0;
};

class ProgramRunnerTest : public QelTest::DispatchFixture {
protected:
  void run(const char* program, const char* parameters, uint32 limit, bool no_wait = false) {
    runner_ = std::make_unique<ProgramRunner>(&listener_, program, parameters, limit, 1, true,
                                              no_wait);
    runner_->start();
    ASSERT_TRUE(run_until([&] { return listener_.events == 1; }, 10000));
  }
  Listener listener_;
  std::unique_ptr<ProgramRunner> runner_;
};

TEST_F(ProgramRunnerTest, ExitCodesOfProgramsThatEnd) {
  struct Case {
    const char* parameters;
    uint32 exit_code;
  };
  for (const Case& c : {Case{"-c \"exit 0\"", 0}, Case{"-c \"exit 7\"", 7},
                        Case{"-c \"test 'a b' = 'a b' && exit 3\"", 3}}) {
    listener_.events = 0;
    run("/bin/sh", c.parameters, 10000);
    EXPECT_EQ(listener_.outcome, ProgramRunner::outcome_ended) << c.parameters;
    EXPECT_EQ(listener_.exit_code, c.exit_code) << c.parameters;
  }
}

TEST_F(ProgramRunnerTest, ArgumentsAreNeverSeenByAShell) {
  const std::string marker = ::testing::TempDir() + "qel_runner_marker";
  std::remove(marker.c_str());
  run("/bin/echo", ("hello; touch " + marker).c_str(), 10000);
  EXPECT_EQ(listener_.outcome, ProgramRunner::outcome_ended);
  EXPECT_NE(std::remove(marker.c_str()), 0);
  EXPECT_EQ(ProgramRunner::split_parameters("a \"b c\" d\\\"e  "),
            (std::vector<std::string>{"a", "b c", "d\"e"}));
  ::setenv("QEL_RUNNER_TEST", "x y;z", 1);
  EXPECT_EQ(ProgramRunner::expand_environment("%QEL_RUNNER_TEST%/%QEL_NOT_SET%/100%"),
            "x y;z/%QEL_NOT_SET%/100%");
}

TEST_F(ProgramRunnerTest, TimeLimitTerminatesTheProgram) {
  const auto started = std::chrono::steady_clock::now();
  run("/bin/sleep", "30", 200);
  EXPECT_EQ(listener_.outcome, ProgramRunner::outcome_not_waited);
  EXPECT_EQ(listener_.exit_code, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(ProgramRunnerTest, MissingProgramIsReportedAsStartFailure) {
  run("/nonexistent/qel-no-such-program", "", 10000);
  EXPECT_EQ(listener_.outcome, ProgramRunner::outcome_start_failed);
  EXPECT_EQ(listener_.failure.rfind("program start failed", 0), 0u) << listener_.failure;
}

TEST_F(ProgramRunnerTest, NoWaitAndDestroyWhileRunning) {
  run("/bin/sleep", "0.2", ProgramRunner::no_limit, true);
  EXPECT_EQ(listener_.outcome, ProgramRunner::outcome_not_waited);

  listener_.events = 0;
  auto runner = std::make_unique<ProgramRunner>(&listener_, "/bin/sleep", "30",
                                                ProgramRunner::no_limit);
  runner->start();
  const auto started = std::chrono::steady_clock::now();
  runner.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  ASSERT_TRUE(run_until([&] { return listener_.events == 1; }, 5000));
  EXPECT_EQ(listener_.outcome, ProgramRunner::outcome_not_waited);
}

}  // namespace
