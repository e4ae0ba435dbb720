// Starts another program (by an argument vector, never through a shell),
// optionally waits for it with a time limit, and tells an event receiver how
// the run ended.
#pragma once

#include "qel/core/events.h"
#include "qel/core/strings.h"
#include "qel/core/threads.h"

#include <atomic>
#include <string>
#include <vector>

namespace Qel::Win32 {

class ProgramRunner : public Thread {
public:
  static constexpr uint32 no_limit = 0xFFFFFFFFu;
  enum Outcome : int32 { outcome_ended = 0, outcome_start_failed = 2, outcome_not_waited = 3 };

  class event_program_ended : public Event {
  public:
    static const uint32 event_id;
    event_program_ended(EventReceiver* receiver, int32 outcome, const StrAsc& failure,
                        uint32 exit_code, ProgramRunner* runner)
        : Event(event_id, receiver),
          outcome(outcome),
          failure_text(failure),
          exit_code(exit_code),
          runner(runner) {}
    int32 outcome;
    StrAsc failure_text;  // for outcome 2: begins "program start failed"
    uint32 exit_code;
    ProgramRunner* runner;
  };

  // parameters: one text in which %NAME% is replaced by the environment
  // variable NAME when it is set, then split into arguments the way a
  // command line is (blanks separate, double quotes group, \" is a quote).
  // No shell sees them. The show command and verb are kept for the callers'
  // sake; programs always start plainly.
  ProgramRunner(EventReceiver* receiver, const char* program, const char* parameters,
                uint32 time_limit_ms = no_limit, int32 show_command = 1,
                bool run_on_thread = true, bool no_wait = false, const char* verb = nullptr);
  ~ProgramRunner() override;

  void start() override;
  // Asks a running wait to stop (the program is then terminated) and waits
  // for the runner's thread.
  void wait_for_end() override;
  // Asks the wait to stop from any thread without waiting for it; made
  // before start(), the wait ends as soon as the program has started.
  void request_stop() { stop_requested_ = true; }

  void set_working_directory(const char* directory) { working_directory_ = directory; }
  void set_terminate_on_timeout(bool terminate) { terminate_on_timeout_ = terminate; }
  uint32 get_exit_code() const { return exit_code_; }
  int32 get_outcome() const { return outcome_; }

  static std::vector<std::string> split_parameters(const char* parameters);
  static std::string expand_environment(const char* text);

protected:
  void execute() override;

private:
  EventReceiver* receiver_;
  StrAsc program_;
  StrAsc parameters_;
  uint32 time_limit_;
  [[maybe_unused]] int32 show_command_;
  StrAsc verb_;
  std::atomic<bool> stop_;
  std::atomic<bool> stop_requested_{false};
  bool run_on_thread_;
  bool no_wait_;
  bool terminate_on_timeout_;
  std::atomic<uint32> exit_code_;
  std::atomic<int32> outcome_;
  StrAsc working_directory_;
};

}  // namespace Qel::Win32
